#include "home/forms/form_contacts_list.h"

#include "device/device.h"
#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "foundation/strings.h"
#include "home/forms/contact_item.h"

#include <algorithm>

namespace home {

namespace {

// An empty name gives an empty string, since substr accepts position 0 there. Upper case lets
// "anna" and "Anna" share one letter.
std::u16string first_letter(const std::u16string& name)
{
    return foundation::to_upper_copy(name.substr(0, 1));
}

} // namespace

FormContactsList::FormContactsList(gui::PropertiesImpl& properties)
    : Form(properties)
{
    foundation::Stopwatch watch;
    reload_skin(properties);
    foundation::get_log() << "load FormContactsList " << watch.lap() << "\n";
}

void FormContactsList::reload_skin(gui::PropertiesImpl& properties)
{
    row_template.reset();
    load_form(properties, u"FormContactsList");
    bind_list(list, u"list");
    bind_button(btnConfirm, u"btnConfirm");
    bind_button(btnBack, u"btnBack");
    bind(hint, u"hint");
    ruler.load(*this, properties);
}

void FormContactsList::fill()
{
    auto* phone = device::Device::instance();
    const auto* applets = phone != nullptr ? &phone->get_contact_applets() : nullptr;
    // Bits and rows are counted from the same map, so bit i belongs to row i. Without a device
    // both end up empty.
    check_bits.assign(applets != nullptr ? applets->size() : 0, false);
    list->reset(static_cast<int>(check_bits.size()));
    hint->set_visible(false);
    rows.clear();
    if (applets != nullptr)
        for (const auto& [id, applet] : *applets)
            rows.push_back({id, applet.display_name});
    // Lower-case copies are compared, so "bob" sorts between "Anna" and "Carl"; a plain comparison
    // would put it after both.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return foundation::to_lower_copy(a.name) < foundation::to_lower_copy(b.name);
    });
    std::vector<std::u16string> letters;
    for (const auto& row : rows)
        if (!row.name.empty())
            gui::append_unique_letter(letters, first_letter(row.name));
    ruler.set_letters(std::move(letters));
}

void FormContactsList::show()
{
    shown = true;
    fill();
    push(gui::Overlay::no);
}

void FormContactsList::close_form()
{
    close();
    shown = false;
}

void FormContactsList::create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int index)
{
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    if (row_template == nullptr)
        row_template = ContactItem::load_template(skin());
    out = std::make_unique<ContactItem>(
        skin(), rows[static_cast<std::size_t>(index)].id, check_bits, row_template.get());
}

void FormContactsList::on_item_activated(gui::VListElement&, int index)
{
    if (index < 0 || index >= static_cast<int>(check_bits.size()))
        return;
    check_bits[static_cast<std::size_t>(index)] = !check_bits[static_cast<std::size_t>(index)];
    list->refresh_item(index);
}

void FormContactsList::on_letter(gui::AlphabetRuler& from, const gui::RulerLetter& letter)
{
    if (&from != &ruler)
        return;
    hint->set_visible(letter.pressed);
    set_attribute(u"#text", letter.letter);
    // The rows are sorted by name, so the first match heads its letter's group: with Anna, Bert
    // and Boris, "B" scrolls to row 1. A letter without a match leaves the list where it is.
    const auto found = std::find_if(
        rows.begin(), rows.end(), [&](const Row& row) { return first_letter(row.name) == letter.letter; });
    if (found != rows.end())
        list->scroll_to(static_cast<int>(found - rows.begin()));
}

void FormContactsList::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == btnConfirm) {
        device::Notification notification;
        notification.flags[device::notify::add_contacts] = 1;
        notification.key = u"contact";
        // With nothing ticked the notification is still posted, with no ids in it.
        for (std::size_t i = 0; i < rows.size() && i < check_bits.size(); ++i)
            if (check_bits[i])
                notification.contact_ids.push_back(rows[i].id);
        if (auto* centre = device::NotificationCenter::instance())
            centre->post(notification);
    }
    if (&button == btnConfirm || &button == btnBack)
        close_form();
}

void FormContactsList::on_notification(const device::Notification& notification)
{
    // The device has to read its contacts first, because fill() only copies what the device
    // already holds.
    if (notification.flags[device::notify::contacts_changed] && shown) {
        foundation::get_log() << "update contacts\n";
        if (auto* phone = device::Device::instance())
            phone->fill_contacts();
        fill();
    }
    if (notification.flags[device::notify::close_forms] && shown)
        close_form();
}

} // namespace home
