#pragma once

// The multi-select chooser of the programs or the settings applets to put on the home
// screen. Confirming posts the keys of the chosen applets with the chooser's key ("link" or
// "setting"), and the home screen adds their icons.

#include "device/applet.h"
#include "device/notification_listener.h"
#include "home/forms/form.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace home {

class FormList final : public Form, public device::NotificationListener {
public:
    using AppletMap = std::map<std::u16string, device::Applet>;

    explicit FormList(gui::PropertiesImpl& properties);

    // The map belongs to the Device and must outlive the chooser's use of it.
    void show(const AppletMap& applets, const std::u16string& form_key);
    void close_form();

    void reload_skin(gui::PropertiesImpl& properties) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement& list, int index) override;
    void on_item_activated(gui::VListElement& list, int index) override;

    bool is_shown() const { return shown; }
    const std::u16string& form_key() const { return key; }
    const std::vector<std::pair<std::u16string, std::u16string>>& row_entries() const { return rows; }
    const std::vector<bool>& selection() const { return check_bits; }
    gui::VListElement* list() const { return listApps; }
    gui::ButtonElement* back_button() const { return btnBack; }
    gui::ButtonElement* confirm_button() const { return btnConfirm; }

private:
    int row_count() const { return static_cast<int>(rows.size()); }

    const AppletMap* source = nullptr;
    std::vector<bool> check_bits;
    // Map key and title of every row, in the order shown.
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    gui::ButtonElement* btnBack = nullptr;
    gui::ButtonElement* btnConfirm = nullptr;
    gui::VListElement* listApps = nullptr;
    bool shown = false;
    std::u16string key;
};

} // namespace home
