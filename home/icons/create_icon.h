#pragma once

// The factory of home icons by their kind key, as the pages file and the home form name them.

#include "device/applet.h"
#include "home/icons/home_icon.h"

#include <memory>
#include <string>
#include <vector>

namespace gui {
class PropertiesImpl;
}

namespace home {

// Whether an icon shows its label under its picture.
enum class Label { hidden, shown };

// The icon of a kind, or null for a key the table does not hold (keys compare exactly, case
// and all). Skin errors of the kind's node pass to the caller. The kinds that stand for
// something keep a copy of the applet.
std::unique_ptr<HomeIcon> create_icon(
    const std::u16string& key, const gui::PropertiesImpl& skin, const device::Applet& applet, Label label);

// The icon of a pages-file record: its saved parameter goes where the kind keeps it.
std::unique_ptr<HomeIcon> create_icon(const std::u16string& key, const gui::PropertiesImpl& skin, Label label,
    const std::u16string& parameter = {});

// The applet a pages-file record stands for: the settings key of a "setting", the contact id
// of a "contact" (0 for text that is no number), the link path of every other kind.
device::Applet applet_of_record(const std::u16string& key, const std::u16string& parameter);

// The keys create_icon makes an icon for, in the table's order.
std::vector<std::u16string> icon_kind_keys();

} // namespace home
