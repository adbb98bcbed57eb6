#pragma once

// The three-day agenda: the appointments of today, tomorrow and the day after tomorrow that
// have not ended, by start, under day headers. A snapshot of the calendar taken when the form
// is shown; an appointment or the calendar button opens the calendar program on its day.

#include "device/agenda_entry.h"
#include "device/notification_listener.h"
#include "foundation/date_time.h"
#include "home/forms/form.h"

#include <string>
#include <vector>

namespace home {

class FormCalendar final : public Form, public device::NotificationListener {
public:
    // Rows below 0 are the day headers.
    static constexpr int today_header = -1;
    static constexpr int tomorrow_header = -2;
    static constexpr int day_after_header = -3;

    explicit FormCalendar(gui::PropertiesImpl& properties);

    // Takes the agenda from the Device's calendar and zooms in from the point.
    void show(gui::Pair origin);
    void close_form();
    // Builds the rows from agenda entries already sorted by start, at the clock's now.
    void build_rows();

    // The calendar program's parameters that open it on the day of the time.
    static std::u16string calendar_parameters(foundation::DateTime day);

    void reload_skin(gui::PropertiesImpl& properties) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement& list, int index) override;
    void on_item_activated(gui::VListElement& list, int index) override;

    bool is_shown() const { return shown; }
    const std::vector<device::AgendaEntry>& entries() const { return agenda; }
    const std::vector<int>& row_list() const { return rows; }
    gui::VListElement* list() const { return listEvent; }
    gui::ButtonElement* calendar_button() const { return btnCalendar; }

private:
    void start_calendar(foundation::DateTime day);

    std::vector<device::AgendaEntry> agenda;
    std::vector<int> rows;
    gui::ButtonElement* btnBack = nullptr;
    gui::Element* border = nullptr;
    gui::ButtonElement* btnCalendar = nullptr;
    gui::VListElement* listEvent = nullptr;
    bool shown = false;
};

} // namespace home
