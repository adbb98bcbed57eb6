#include "home/forms/form_calendar.h"

#include "device/device.h"
#include "foundation/launching.h"
#include "home/forms/calendar_rows.h"

#include <algorithm>
#include <cstdint>

namespace home {

namespace {

constexpr std::int64_t units_per_day = 24LL * 60 * 60 * 10'000'000;

std::u16string two_digits(int value)
{
    const std::string text = (value < 10 ? "0" : "") + std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

foundation::DateTime days_after(foundation::DateTime midnight, int days)
{
    // units_per_day is 64-bit, so days is widened before the multiplication; even one day would
    // overflow a 32-bit int.
    return foundation::DateTime(midnight.count() + days * units_per_day);
}

} // namespace

FormCalendar::FormCalendar(gui::PropertiesImpl& properties)
    : Form(properties)
{
    reload_skin(properties);
}

void FormCalendar::reload_skin(gui::PropertiesImpl& properties)
{
    load_form(properties, u"FormCalendar");
    bind_button(btnBack, u"btnBack");
    bind(border, u"border");
    bind_button(btnCalendar, u"btnCalendar");
    bind_list(listEvent, u"listEvent");
}

void FormCalendar::show(gui::Pair origin)
{
    shown = true;
    agenda.clear();
    if (auto* phone = device::Device::instance())
        phone->calendar().fill_agenda(agenda);
    // build_rows() puts a header before the first entry that calls for it, so it relies on the
    // entries being in order of start.
    std::sort(agenda.begin(), agenda.end(), [](const device::AgendaEntry& a, const device::AgendaEntry& b) {
        return foundation::DateTime::compare(a.start, b.start) < 0;
    });
    build_rows();
    listEvent->reset(static_cast<int>(rows.size()));
    push_from(origin);
}

void FormCalendar::build_rows()
{
    using foundation::DateTime;
    rows.clear();
    bool today_shown = false;
    bool tomorrow_shown = false;
    bool day_after_shown = false;
    for (std::size_t i = 0; i < agenda.size(); ++i) {
        const DateTime s = agenda[i].start;
        const DateTime e = agenda[i].end;
        const DateTime now = DateTime::now();
        const auto date = now.fields();
        const DateTime midnight = DateTime::from_fields({date.year, date.month, date.day, 0, 0, 0.0});
        const DateTime t1 = days_after(midnight, 1);
        const DateTime t2 = days_after(midnight, 2);
        const DateTime t3 = days_after(midnight, 3);
        // Overlap with the rest of today: at 15:00 a meeting from yesterday 20:00 to today 16:00
        // counts, one from 09:00 to 10:00 today does not.
        const bool today = s < t1 && e > now;
        if (!today_shown && today) {
            rows.push_back(today_header);
            today_shown = true;
        }
        // An entry running from today past midnight stays under today and brings up no header for
        // tomorrow.
        if (!tomorrow_shown && s < t2 && e > t1 && !today) {
            rows.push_back(tomorrow_header);
            tomorrow_shown = true;
        }
        const bool in_tomorrow = s < t2 && e > t1;
        if (!day_after_shown && s < t3 && e > t2 && !today && (!in_tomorrow || tomorrow_shown)) {
            rows.push_back(day_after_header);
            day_after_shown = true;
        }
        // With two entries today and one tomorrow the rows become -1, 0, 1, -2, 2.
        rows.push_back(static_cast<int>(i));
    }
}

std::u16string FormCalendar::calendar_parameters(foundation::DateTime day)
{
    const auto fields = day.fields();
    const std::string year = std::to_string(fields.year);
    // Month and day are padded so that the digits keep fixed places: month 3 and day 7 add 0307
    // after the year.
    return u"calendar -va -d" + std::u16string(year.begin(), year.end()) + two_digits(fields.month)
        + two_digits(fields.day);
}

void FormCalendar::start_calendar(foundation::DateTime day)
{
    if (auto* application = gui::Application::instance())
        application->idle_until_input();
    // Whether the program started is not looked at: the form closes in any case.
    foundation::execute_file(u"%windows%/poutlook.exe", calendar_parameters(day));
}

void FormCalendar::close_form()
{
    close();
    shown = false;
}

void FormCalendar::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == btnCalendar) {
        start_calendar(foundation::DateTime::now());
        close_form();
    } else if (&button == btnBack) {
        close_form();
    }
}

void FormCalendar::on_notification(const device::Notification& notification)
{
    // A form already closed ignores the request.
    if (notification.flags[device::notify::close_forms] && shown)
        close_form();
}

void FormCalendar::create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int index)
{
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    const int row = rows[static_cast<std::size_t>(index)];
    // Negating the header gives the caption's day number: -2 becomes day 2, tomorrow.
    if (row < 0)
        out = std::make_unique<CalendarCaption>(skin(), -row);
    else
        out = std::make_unique<CalendarElement>(skin(), agenda[static_cast<std::size_t>(row)]);
}

void FormCalendar::on_item_activated(gui::VListElement&, int index)
{
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return;
    const int row = rows[static_cast<std::size_t>(index)];
    // Headers open nothing and leave the form up.
    if (row < 0)
        return;
    start_calendar(agenda[static_cast<std::size_t>(row)].start);
    close_form();
}

} // namespace home
