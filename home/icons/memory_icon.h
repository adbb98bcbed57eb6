#pragma once

#include "home/icons/state_icon.h"

namespace home {

// The used share of physical memory in per cent.
class MemoryIcon final : public StateIcon {
public:
    MemoryIcon(const gui::PropertiesImpl& skin, bool labelled);

protected:
    void refresh() override;
    void clicked() override { open_settings(); }

private:
    gui::TextElement* load_text = nullptr;
};

} // namespace home
