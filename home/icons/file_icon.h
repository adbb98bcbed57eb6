#pragma once

#include "home/icons/launch_icon.h"

namespace home {

class IconElement;

// A file the user added from the finder: its shell icon and name, looked up at the first paint;
// a tap opens it with its associated program.
class FileIcon final : public LaunchIcon {
public:
    FileIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

    void paint(gui::RenderTarget& target, gui::Pair offset) override;

    IconElement* icon_node() const { return icon; }

protected:
    void clicked() override;

private:
    void fill_icon();

    IconElement* icon = nullptr;
};

} // namespace home
