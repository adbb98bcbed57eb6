#include "home/forms/contact_rows.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/skin/pelkor.h"
#include "home/forms/contact_photo.h"
#include "home/forms/form_contact.h"

namespace home {

namespace {

void load_row(gui::ItemElement& row, const gui::PropertiesImpl& properties, std::u16string_view node)
{
    if (!row.load_from_skin(properties, node))
        pelkor::throw_node_not_found_in_skin(std::u16string(node));
}

template<typename T>
void bind_row_button(T*& out, gui::ItemElement& row, std::u16string_view name, gui::ButtonListener* listener)
{
    if (!gui::try_bind_child(out, row, name, listener))
        pelkor::throw_node_not_found(row.id(), std::u16string(name));
}

} // namespace

ContactHead::ContactHead(FormContact& form)
    : card(form)
{
    load_row(*this, form.skin(), u"ContactHead");
    gui::bind_child(firstname, *this, u"firstname");
    gui::bind_child(lastname, *this, u"lastname");
    gui::bind_child(company, *this, u"company");
    gui::bind_child(photo, *this, u"photo");
    // The skin's picture is kept because update() overwrites the element's picture; taking it from
    // there again would frame an already framed photo.
    frame = photo->image();
}

void ContactHead::update(gui::VListElement&, gui::RowPlacement)
{
    const device::Contact& contact = card.card_contact();
    auto* phone = device::Device::instance();
    const bool last_first = phone != nullptr && phone->get_name_order() == 1;
    firstname->set_text(last_first ? contact.last_name : contact.first_name);
    lastname->set_text(last_first ? contact.first_name : contact.last_name);
    company->set_text(contact.company);
    photo->set_image(framed_photo(contact, frame));
}

ContactFieldElement::ContactFieldElement(FormContact& form)
    : card(form)
{
    load_row(*this, form.skin(), u"ContactFieldElement");
    gui::bind_child(big, *this, u"big");
    gui::bind_child(small, *this, u"small");
    gui::bind_child(iconsN, *this, u"iconsN");
    gui::bind_child(iconsP, *this, u"iconsP");
    bind_row_button(sms, *this, u"sms", this);
    bind_row_button(action, *this, u"action", this);
    iconsN->set_enabled(false);
    iconsP->set_enabled(false);
}

void ContactFieldElement::update(gui::VListElement&, gui::RowPlacement)
{
    const device::ContactField* field = card.field_of_row(index);
    if (field == nullptr)
        return;
    const auto group = static_cast<std::uint32_t>(FormContact::contact_field_group(field->field));
    iconsN->set_current(group, 0);
    iconsP->set_current(group, 0);
    big->set_text(field->text);
    small->set_text(card.skin().translate(field->name()));
    iconsN->show_animated(true);
    iconsP->show_animated(true);
    sms->set_visible(field->category == 0);
}

void ContactFieldElement::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    const device::ContactField* found = card.field_of_row(index);
    auto* phone = device::Device::instance();
    if (found == nullptr || phone == nullptr)
        return;
    // A copy: closing the card may end this row.
    const device::ContactField field = *found;
    bool acted = false;
    if (&button == sms) {
        phone->send_sms(field.text);
        acted = true;
    } else if (&button == action) {
        acted = true;
        // Category 0 calls, 1 mails and 2 opens a page; for another category nothing is done, and
        // clearing acted keeps the card open.
        switch (field.category) {
        case 0:
            phone->make_call(field.text);
            break;
        case 1:
            phone->send_email(field.text);
            break;
        case 2:
            phone->open_url(field.text);
            break;
        default:
            acted = false;
            break;
        }
    }
    if (acted)
        card.close_form();
}

} // namespace home
