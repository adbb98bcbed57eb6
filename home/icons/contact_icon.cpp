/*
 * Shows a contact's name and photo, and posts a request to open the contact on a click. The
 * constructor binds the elements and keeps the skin's frame; the contact itself is read after the
 * first paint, and the picture and label are replaced then. The contact's id ties these steps
 * together: it is saved, looked up and posted.
 */
#include "home/icons/contact_icon.h"

#include "device/device.h"
#include "foundation/log.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/image_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "home/forms/contact_photo.h"

#include <string>

namespace home {

ContactIcon::ContactIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"ContactIcon", applet)
{
    gui::bind_child(picture, *button(), u"image");
    gui::bind_child(bad_image, *button(), u"bad");
    bind_delete_mark();
    bind_label();
    show_label(labelled);
    // Kept because compose() replaces the element's image and still needs the frame and its size
    // for the photo.
    image_picture = picture->image();
    image_width = image_picture.border_max().x - image_picture.origin().x;
    image_height = image_picture.border_max().y - image_picture.origin().y;
}

std::u16string ContactIcon::saved_parameter() const
{
    const std::string digits = std::to_string(item.contact.id);
    return {digits.begin(), digits.end()};
}

void ContactIcon::paint(gui::RenderTarget& target, gui::Pair offset)
{
    HomeIcon::paint(target, offset);
    // Composing comes after the drawing, so its result shows from the next paint on.
    if (!composed)
        compose();
}

void ContactIcon::compose()
{
    // Set before the lookup, so that a failed one is not repeated at every paint.
    composed = true;
    bad_picture = bad_image->image();
    bad_image->set_visible(false);
    auto& log = foundation::get_log();
    log << "ContactIcon_paint " << std::to_string(item.contact.id) << "\n";
    auto* phone = device::Device::instance();
    device::Contact contact;
    contact.id = item.contact.id;
    // A contact that can't be read gets the bad picture and keeps the label it had.
    if (phone == nullptr || !phone->contacts().read_contact(contact)) {
        log << "Contacticon bad 1\n";
        picture->set_image(bad_picture);
        return;
    }
    item.display_name
        = phone->get_contact_display_name(contact.first_name, contact.last_name, contact.company);
    label()->set_text(item.display_name);
    // The frame's extent is on the screen's scale already.
    phone->contacts().load_picture(contact, {image_width, image_height});
    if (!contact.picture.is_empty()) {
        picture->set_image(framed_photo(contact, image_picture));
        return;
    }
    log << "Contacticon bad 2\n";
    // Without a photo, a contact with a nonzero id and a name gets the plain frame, any other the
    // bad picture.
    if (item.contact.id != 0 && !item.display_name.empty()) {
        picture->set_image(image_picture);
        return;
    }
    picture->set_image(bad_picture);
    log << "Contacticon bad 2\n";
}

void ContactIcon::clicked()
{
    device::NotificationCenter* centre_of_posts = device::NotificationCenter::instance();
    if (centre_of_posts == nullptr)
        return;
    device::Notification notification;
    notification.flags[device::notify::open_contact] = 1;
    notification.contact_id = item.contact.id;
    const gui::Pair at = centre();
    notification.x = at.x;
    notification.y = at.y;
    centre_of_posts->post(notification);
}

} // namespace home
