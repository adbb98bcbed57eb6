#pragma once

// The card of one contact: a head row with the names, the company and the photo, then one row
// per phone number, e-mail address or web page by field, each with its action (call, write,
// open the page) and, for numbers, an SMS. Any action closes the card.

#include "device/contact.h"
#include "device/notification_listener.h"
#include "home/forms/form.h"

#include <vector>

namespace home {

class FormContact final : public Form, public device::NotificationListener {
public:
    static constexpr int head_row = -3;

    explicit FormContact(gui::PropertiesImpl& properties);

    void show(const device::Contact& shown_contact, gui::Pair origin);
    void close_form();

    // The icon frame of a field id: 0 mobile, 1 other phones, 2 e-mail, 3 web page, 7 the rest.
    static int contact_field_group(int field);

    void reload_skin(gui::PropertiesImpl& properties) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement& list, int index) override;

    const device::Contact& card_contact() const { return contact; }
    const std::vector<int>& row_list() const { return rows; }
    // The field a row shows; null for the head and rows outside the list.
    const device::ContactField* field_of_row(int index) const;
    gui::VListElement* list() const { return List; }

private:
    gui::ButtonElement* btnBack = nullptr;
    gui::VListElement* List = nullptr;
    std::vector<int> rows;
    device::Contact contact;
    gui::Element* photo = nullptr;
    gui::Picture photo_frame;
};

} // namespace home
