/*
 * Fills the two kinds of agenda row from their skin nodes: a day header whose caption is a
 * translated text picked by day number, and an appointment whose time column depends on whether it
 * lasts all day, under a day or longer.
 */
#include "home/forms/calendar_rows.h"

#include "gui/elements/bind_child.h"
#include "gui/skin/pelkor.h"

#include <cstdint>

namespace home {

namespace {

// A day in 100 ns units, 864,000,000,000; the LL keeps the product out of 32-bit int, which it
// would overflow.
constexpr std::int64_t units_per_day = 24LL * 60 * 60 * 10'000'000;

void load_row(gui::ItemElement& row, const gui::PropertiesImpl& properties, std::u16string_view node)
{
    if (!row.load_from_skin(properties, node))
        pelkor::throw_node_not_found_in_skin(std::u16string(node));
}

} // namespace

CalendarCaption::CalendarCaption(const gui::PropertiesImpl& properties, int day)
{
    load_row(*this, properties, u"CalendarCaption");
    gui::bind_child(subject, *this, u"subject");
    const std::string number = std::to_string(day);
    subject->set_text(properties.translate(u"CALENDAR_DAY_" + std::u16string(number.begin(), number.end())));
}

CalendarElement::CalendarElement(const gui::PropertiesImpl& properties, const device::AgendaEntry& entry)
{
    load_row(*this, properties, u"CalendarElement");
    gui::bind_child(time, *this, u"time");
    gui::bind_child(subject, *this, u"subject");
    time->set_text(time_text(properties, entry));
    subject->set_text(entry.subject);
}

std::u16string CalendarElement::time_text(
    const gui::PropertiesImpl& properties, const device::AgendaEntry& entry)
{
    if (entry.all_day != 0)
        return properties.translate(u"CALENDAR_ALLDAY");
    // Whole days by truncating division: 23:00 to 01:00 is 2 hours, gives 0 and shows both times
    // although it crosses midnight. Exactly 24 hours gives 1 and shows the multi-day text.
    if ((entry.end.count() - entry.start.count()) / units_per_day <= 0)
        return foundation::DateTime::time_text(entry.start) + u"-"
            + foundation::DateTime::time_text(entry.end);
    return properties.translate(u"CALENDAR_MULTI");
}

} // namespace home
