#pragma once

#include "home/icons/launch_icon.h"

namespace home {

class IconElement;

// A control-panel applet: its icon and name as the Device knows them, looked up after the
// first paint. It takes over the Device's applet then, so an applet the Device has since
// given an element kind is saved under that kind.
class SettingIcon final : public LaunchIcon {
public:
    SettingIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

    void paint(gui::RenderTarget& target, gui::Pair offset) override;

    IconElement* icon_node() const { return icon; }

protected:
    void clicked() override;
    std::u16string saved_parameter() const override { return item.settings_key; }

private:
    void fill_icon();

    IconElement* icon = nullptr;
};

} // namespace home
