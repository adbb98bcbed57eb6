#pragma once

// All appointments of the phone's calendar in memory, with the next occurrence of each: read
// when the listener is made, kept up to date by the calendar folder's change messages, and
// counted and listed for today, tomorrow and the day after tomorrow.

#include "device/agenda_entry.h"
#include "device/calendar_event.h"
#include "device/calendar_store.h"
#include "device/pim_listener.h"
#include "foundation/date_time.h"

#include <vector>

namespace gui {
class GameBase;
}

namespace device {

// 23:59:59 of the day after tomorrow: occurrences that start before it are coming.
foundation::DateTime upcoming_limit(foundation::DateTime now);

class CalendarListener final : public PimListener {
public:
    // The game's main window receives the change messages; the game must outlive the listener,
    // which detaches from it when destroyed. Without a game nothing is attached: the caller
    // opens the session on a window of its own.
    explicit CalendarListener(gui::GameBase* game);
    ~CalendarListener() override;
    CalendarListener(const CalendarListener&) = delete;
    CalendarListener& operator=(const CalendarListener&) = delete;

    // The number of occurrences coming, after the passed ones have been moved on.
    int upcoming_count();
    // The coming occurrences in event order; the agenda sorts them itself.
    void fill_agenda(std::vector<AgendaEntry>& out);
    // Computed from the event's pattern and the clock; not stored.
    Occurrence next_occurrence(int index) const;

    void on_item_added(const PimStoreBase& store, const PimItemRecord& item) override;
    void on_item_changed(const PimStoreBase& store, int id) override;
    void on_item_removed(const PimStoreBase& store, int id) override;

    void on_calendar_event_added(const PimStoreBase& store, const CalendarEvent& event);
    void on_calendar_event_changed(const PimStoreBase& store, int id);
    void on_calendar_event_removed(const PimStoreBase& store, int id);

    const std::vector<CalendarEvent>& events() const { return event_list; }
    const std::vector<Occurrence>& next() const { return next_list; }
    CalendarStore& store() { return calendar_store; }

private:
    void count_upcoming();
    // The stored occurrence of the event, moved on when it has passed.
    const Occurrence& current_occurrence(std::size_t index, foundation::DateTime now);

    CalendarStore calendar_store {this};
    std::vector<CalendarEvent> event_list;
    std::vector<Occurrence> next_list;
    int upcoming = 0;
    gui::GameBase* game = nullptr;
};

} // namespace device
