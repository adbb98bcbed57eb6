#pragma once

// The phone's appointments, read from the calendar folder of the PIM store.

#include "device/calendar_event.h"
#include "device/calendar_session.h"
#include "device/pim_listener.h"

#include <array>
#include <memory>
#include <vector>

namespace device {

// The 29 properties read for every appointment.
inline constexpr int calendar_property_count = 29;
extern const std::array<platform::CEPROPID, calendar_property_count> calendar_properties;

class CalendarStore final : public PimStoreBase {
public:
    // The listener is not owned.
    explicit CalendarStore(PimListener* listener);
    ~CalendarStore() override;
    CalendarStore(const CalendarStore&) = delete;
    CalendarStore& operator=(const CalendarStore&) = delete;

    // Reads the appointment whose id is set; false, with the event untouched, when the store,
    // the item or its values cannot be read.
    bool read_event(CalendarEvent& event);
    // Every appointment of the calendar folder in store order; one whose values cannot be read
    // stays empty. Without the store the vector is left as it was.
    void load_events(std::vector<CalendarEvent>& out);

    PimListener* listener() const { return owner; }
    CalendarSession& session() { return *calendar_session; }

private:
    PimListener* owner = nullptr;
    std::unique_ptr<CalendarSession> calendar_session;
};

// Fills the event from the values of a read; values flagged missing are skipped.
void fill_event(CalendarEvent& event, const platform::CEPROPVAL* values, platform::ULONG size);

} // namespace device
