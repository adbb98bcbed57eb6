/*
 * Puts today's date and a count of coming appointments on the icon. A refresh reads the clock and
 * the device anew and rewrites weekday, day and badge; a click asks for the count again to choose
 * between posting an agenda request and launching the calendar program. Without a device the
 * weekday number and the count are 0, and a click does nothing.
 */
#include "home/icons/calendar_icon.h"

#include "device/device.h"
#include "foundation/paths.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

#include <cstdio>

namespace home {

namespace {

// Widens char by char, which is right for ASCII only; the callers pass digits.
std::u16string widen(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

CalendarIcon::CalendarIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path)
    : StateIcon(skin, u"calendar", u"CalendarIcon")
    , properties(skin)
{
    bind_label();
    bind_delete_mark();
    gui::bind_child(weekday, *button(), u"dayofweek");
    gui::bind_child(day, *button(), u"day");
    gui::bind_child(badge, *this, u"indicator");
    // The number is looked up inside the badge, so the badge is bound first.
    gui::bind_child(number, *badge, u"text");
    set_parameter(link_path);
    // The link's own name, in every language.
    show_label(labelled, foundation::get_file_title(link_path));
    refresh();
}

void CalendarIcon::refresh()
{
    date = foundation::DateTime::now();
    auto* phone = device::Device::instance();
    const int weekday_number = phone != nullptr ? phone->weekday(date) : 0;
    // The key ends in the number: 3 gives DAY_OF_WEEK_3.
    weekday->set_text(properties.translate(u"DAY_OF_WEEK_" + widen(std::to_string(weekday_number))));
    std::u16string day_of_month;
    foundation::DateTime::day_text(date, day_of_month);
    day->set_text(day_of_month);
    const int coming = phone != nullptr ? phone->calendar().upcoming_count() : 0;
    badge->set_visible(coming != 0);
    number->set_text(widen(std::to_string(coming)));
}

void CalendarIcon::clicked()
{
    auto* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    if (phone->calendar().upcoming_count() != 0) {
        device::Notification notification;
        notification.flags[device::notify::open_agenda] = 1;
        const gui::Pair at = centre();
        notification.x = at.x;
        notification.y = at.y;
        phone->post(notification);
        return;
    }
    // Takes the date afresh, because the one kept by the last refresh may be yesterday's.
    launch(u"%windows%/poutlook.exe", calendar_day_parameters(foundation::DateTime::now()));
}

std::u16string calendar_day_parameters(foundation::DateTime day)
{
    const foundation::DateFields fields = day.fields();
    char digits[32];
    // Month and day are padded to two digits: year 2031, month 3, day 7 end the parameters with
    // 20310307.
    std::snprintf(digits, sizeof digits, "%d%02d%02d", fields.year, fields.month, fields.day);
    return u"calendar -va -d" + widen(digits);
}

} // namespace home
