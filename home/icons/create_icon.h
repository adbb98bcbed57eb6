#pragma once

// The factory of home icons by their kind key, as the pages file and the home form name them.

#include "home/icons/home_icon.h"

#include <memory>
#include <string>
#include <vector>

namespace gui {
class PropertiesImpl;
}

namespace home {

// The icon of a kind, or null for a key the table does not hold (keys compare exactly, case
// and all). Skin errors of the kind's node pass to the caller. The link path is the saved
// parameter of the kinds that stand for a start-menu link; the others ignore it.
std::unique_ptr<HomeIcon> create_icon(const std::u16string& key, const gui::PropertiesImpl& skin,
    bool show_label, const std::u16string& link_path = {});

// The keys create_icon makes an icon for, in the table's order.
std::vector<std::u16string> icon_kind_keys();

} // namespace home
