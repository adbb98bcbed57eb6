#include "home/forms/contact_item.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/skin/pelkor.h"
#include "home/forms/contact_photo.h"

namespace home {

ContactItem::ContactItem(const gui::PropertiesImpl& properties, int contact_id,
    const std::vector<bool>& check_bits, const gui::SkinElement* row_template)
    : selection(check_bits)
{
    if ((row_template == nullptr || !take_loaded_skin(*row_template))
        && !load_from_skin(properties, u"ContactItem"))
        pelkor::throw_node_not_found_in_skin(u"ContactItem");
    gui::bind_child(image, *this, u"image");
    gui::bind_child(checked, *this, u"checked");
    gui::bind_child(name, *this, u"name");
    frame = image->image();
    auto* phone = device::Device::instance();
    device::Contact* contact = phone != nullptr ? phone->find_contact(contact_id) : nullptr;
    if (contact == nullptr)
        return;
    name->set_text(
        phone->get_contact_display_name(contact->first_name, contact->last_name, contact->company));
    const int side = photo_side(frame);
    phone->contacts().load_picture(*contact, {side, side});
    image->set_image(framed_photo(*contact, frame));
}

std::unique_ptr<gui::SkinElement> ContactItem::load_template(const gui::PropertiesImpl& properties)
{
    auto loaded = std::make_unique<gui::ItemElement>();
    if (!loaded->load_from_skin(properties, u"ContactItem"))
        return nullptr;
    return loaded;
}

void ContactItem::update(gui::VListElement&, gui::RowPlacement)
{
    checked->set_visible(
        index >= 0 && static_cast<std::size_t>(index) < selection.size() && selection[index]);
}

} // namespace home
