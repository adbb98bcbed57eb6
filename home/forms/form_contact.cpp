#include "home/forms/form_contact.h"

#include "device/device.h"
#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "gui/elements/image_element.h"
#include "gui/skin/pelkor.h"
#include "home/forms/contact_photo.h"
#include "home/forms/contact_rows.h"

#include <algorithm>

namespace home {

namespace {

constexpr int other_group = 7;

} // namespace

FormContact::FormContact(gui::PropertiesImpl& properties)
    : Form(properties)
{
    foundation::Stopwatch watch;
    reload_skin(properties);
    foundation::get_log() << "load FormContact " << watch.lap() << "\n";
}

void FormContact::reload_skin(gui::PropertiesImpl& properties)
{
    load_form(properties, u"FormContact");
    bind_button(btnBack, u"btnBack");
    bind_list(List, u"List");
    bind(photo, u"photo");
    auto* image = dynamic_cast<gui::ImageElement*>(photo);
    // The frame has to come from an image element, so a photo child of another kind is treated as
    // missing.
    if (image == nullptr)
        pelkor::throw_node_not_found(id(), u"photo");
    photo_frame = image->image();
}

// Maps a field kind to its icon group: 0 gives 0, 1 to 8 give 1, 9 to 11 give 2, 12 gives 3, and
// the rest, negatives included, give other_group.
int FormContact::contact_field_group(int field)
{
    if (field == 0)
        return 0;
    if (field >= 1 && field <= 8)
        return 1;
    if (field >= 9 && field <= 11)
        return 2;
    if (field == 12)
        return 3;
    return other_group;
}

void FormContact::show(const device::Contact& shown_contact, gui::Pair origin)
{
    contact = shown_contact;
    rows.clear();
    rows.push_back(head_row);
    if (auto* phone = device::Device::instance()) {
        const int side = photo_side(photo_frame);
        phone->contacts().load_picture(contact, {side, side});
    }
    if (!contact.fields.empty()) {
        std::sort(contact.fields.begin(), contact.fields.end(),
            [](const device::ContactField& a, const device::ContactField& b) { return a.field < b.field; });
        // The first field shows whatever its kind; the others only when the card can act on them.
        rows.push_back(0);
        for (std::size_t i = 1; i < contact.fields.size(); ++i)
            if (contact_field_group(contact.fields[i].field) != other_group)
                rows.push_back(static_cast<int>(i));
    }
    List->reset(static_cast<int>(rows.size()));
    push_from(origin);
}

const device::ContactField* FormContact::field_of_row(int index) const
{
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return nullptr;
    const int row = rows[static_cast<std::size_t>(index)];
    if (row < 0 || row >= static_cast<int>(contact.fields.size()))
        return nullptr;
    // Points into the card's copy, so it is not to be kept past the next show().
    return &contact.fields[static_cast<std::size_t>(row)];
}

void FormContact::close_form()
{
    close();
}

void FormContact::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == btnBack)
        close_form();
}

void FormContact::on_notification(const device::Notification& notification)
{
    // Needs no shown flag, as closing a form that is not on the stack does nothing.
    if (notification.flags[device::notify::close_forms])
        close_form();
}

void FormContact::create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int index)
{
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    if (rows[static_cast<std::size_t>(index)] == head_row)
        out = std::make_unique<ContactHead>(*this);
    else
        out = std::make_unique<ContactFieldElement>(*this);
}

} // namespace home
