#pragma once

#include "gui/graphics/picture.h"
#include "home/icons/launch_icon.h"

namespace gui {
class ImageElement;
}

namespace home {

// A contact: the photo inside the skin's frame and the contact's name, composed once at the
// first paint; a tap asks the home form for the contact card.
class ContactIcon final : public LaunchIcon {
public:
    ContactIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

    void paint(gui::RenderTarget& target, gui::Pair offset) override;

    gui::ImageElement* image() const { return picture; }
    gui::ImageElement* bad() const { return bad_image; }

protected:
    void clicked() override;
    std::u16string saved_key() const override { return u"contact"; }
    std::u16string saved_parameter() const override;

private:
    void compose();

    gui::ImageElement* picture = nullptr;
    gui::ImageElement* bad_image = nullptr;
    gui::Picture image_picture;
    gui::Picture bad_picture;
    int image_width = 0;
    int image_height = 0;
    // The store is read once even when the skin's "bad" picture is empty.
    bool composed = false;
};

} // namespace home
