#pragma once

#include "home/icons/launch_icon.h"

namespace gui {
class ImageElement;
}

namespace home {

class IconElement;

// A start-menu link: the shell icon and file title of its shortcut, looked up at the first
// paint. A known program key shows the skin's picture of that program instead of the icon.
class LinkIcon final : public LaunchIcon {
public:
    LinkIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

    void paint(gui::RenderTarget& target, gui::Pair offset) override;

    IconElement* icon_node() const { return icon; }
    gui::ImageElement* image() const { return picture; }

protected:
    void clicked() override;

private:
    void fill_icon();

    IconElement* icon = nullptr;
    gui::ImageElement* picture = nullptr;
    gui::ImageElement* program_image = nullptr;
};

} // namespace home
