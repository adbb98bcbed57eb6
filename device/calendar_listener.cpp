/*
 * Keeps two parallel lists, the events and the next occurrence of each, where one index means the
 * same event in both. The constructor fills them from the store, and the store's change reports
 * then add, reread or erase single entries. Counting and listing walk the occurrences and first
 * replace those that have passed, so the lists need no timer.
 */
#include "device/calendar_listener.h"

#include "device/recurrence.h"
#include "foundation/log.h"
#include "gui/shell/game_base.h"

namespace device {

using foundation::DateTime;

DateTime upcoming_limit(DateTime now)
{
    foundation::DateFields today = now.fields();
    // Counting from midnight makes the limit the same all day: at 10:30 on 30 January it is 1
    // February, 23:59:59.
    DateTime midnight = DateTime::from_fields({today.year, today.month, today.day, 0, 0, 0.0});
    // Whole days added to the count carry into the next month and year by themselves.
    return DateTime(midnight.count() + 2 * units_per_day + 23 * units_per_hour + 59 * units_per_minute
        + 59 * (units_per_minute / 60));
}

CalendarListener::CalendarListener(gui::GameBase* game)
    : game(game)
{
    if (game)
        game->set_calendar_sink(&calendar_store.session());
    calendar_store.load_events(event_list);
    next_list.assign(event_list.size(), Occurrence {});
    for (std::size_t i = 0; i < event_list.size(); ++i)
        next_list[i] = next_occurrence(static_cast<int>(i));
}

CalendarListener::~CalendarListener()
{
    // The main window goes on handing messages to its sink; it must not reach a session that
    // is gone.
    if (game)
        game->set_calendar_sink(nullptr);
}

Occurrence CalendarListener::next_occurrence(int index) const
{
    // An index outside the list gives an empty occurrence, with start and end both 0.
    if (index < 0 || static_cast<std::size_t>(index) >= event_list.size())
        return {};
    return device::next_occurrence(event_list[static_cast<std::size_t>(index)], DateTime::now());
}

const Occurrence& CalendarListener::current_occurrence(std::size_t index, DateTime now)
{
    Occurrence& stored = next_list[index];
    // A start of 0 marks an event with no further occurrence, which is not computed again on each
    // pass. Otherwise an end of 09:00 is replaced once the clock is past 09:00.
    if (stored.end < now && stored.start.count() != 0)
        stored = next_occurrence(static_cast<int>(index));
    return stored;
}

void CalendarListener::count_upcoming()
{
    DateTime now = DateTime::now();
    DateTime limit = upcoming_limit(now);
    upcoming = 0;
    for (std::size_t i = 0; i < next_list.size(); ++i) {
        const Occurrence& o = current_occurrence(i, now);
        // An occurrence under way still counts: from 09:00 to 11:00 it is included at 10:00. An
        // empty one ends at 0, before now, and drops out.
        if (!(o.end < now) && o.start < limit)
            ++upcoming;
    }
}

int CalendarListener::upcoming_count()
{
    count_upcoming();
    return upcoming;
}

void CalendarListener::fill_agenda(std::vector<AgendaEntry>& out)
{
    out.clear();
    DateTime now = DateTime::now();
    DateTime limit = upcoming_limit(now);
    for (std::size_t i = 0; i < next_list.size(); ++i) {
        const Occurrence& o = current_occurrence(i, now);
        // The same test as in count_upcoming; the two must stay alike for the count to match the
        // list.
        if (!(o.end < now) && o.start < limit)
            out.push_back({o.start, o.end, event_list[i].subject, event_list[i].all_day ? 1 : 0});
    }
}

void CalendarListener::on_item_added(const PimStoreBase& store, const PimItemRecord& item)
{
    // Items that carry no appointment are ignored.
    if (item.event)
        on_calendar_event_added(store, *item.event);
}

void CalendarListener::on_item_changed(const PimStoreBase& store, int id)
{
    on_calendar_event_changed(store, id);
}

void CalendarListener::on_item_removed(const PimStoreBase& store, int id)
{
    on_calendar_event_removed(store, id);
}

void CalendarListener::on_calendar_event_added(const PimStoreBase& store, const CalendarEvent& event)
{
    // Stores are compared by address, so reports from any store but this listener's own are
    // ignored.
    if (&store != &calendar_store)
        return;
    foundation::get_log() << u"on_calendar_event_added for id: " << event.id << u"\n";
    event_list.push_back(event);
    next_list.push_back({});
    // The event must already be in event_list, since next_occurrence looks it up by index and
    // would reject the new one.
    next_list.back() = next_occurrence(static_cast<int>(event_list.size() - 1));
}

void CalendarListener::on_calendar_event_changed(const PimStoreBase& store, int id)
{
    if (&store != &calendar_store)
        return;
    foundation::get_log() << u"on_calendar_event_changed for id: " << id << u"\n";
    for (std::size_t i = 0; i < event_list.size(); ++i) {
        if (event_list[i].id != id)
            continue;
        // Reread in place before the occurrence is computed, which would otherwise follow the old
        // pattern.
        calendar_store.read_event(event_list[i]);
        next_list[i] = next_occurrence(static_cast<int>(i));
        return;
    }
}

void CalendarListener::on_calendar_event_removed(const PimStoreBase& store, int id)
{
    if (&store != &calendar_store)
        return;
    foundation::get_log() << u"on_calendar_event_removed for id: " << id << u"\n";
    for (std::size_t i = 0; i < event_list.size(); ++i) {
        if (event_list[i].id != id)
            continue;
        event_list.erase(event_list.begin() + static_cast<std::ptrdiff_t>(i));
        // Both lists lose the same index; otherwise each later event would be paired with its
        // neighbour's occurrence.
        next_list.erase(next_list.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

} // namespace device
