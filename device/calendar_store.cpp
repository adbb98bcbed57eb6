#include "device/calendar_store.h"

#include "device/folder_items_reader.h"
#include "device/pim_values.h"

namespace device {

using namespace platform;

// The entry count must stay at calendar_property_count: std::array fills a shortfall with zeros
// and still compiles. Among the ids fill_event uses, those ending in 001F are read as text, 0013
// as numbers, 0040 as times and 000B as flags.
const std::array<CEPROPID, calendar_property_count> calendar_properties
    = {0x10000066, 0x0020001F, 0x00210013, 0x0022000B, 0x0028000B, 0x0029001F, 0x002A0013, 0x10400013,
        0x0041001F, 0x10420040, 0x10430040, 0x0044000B, 0x00450013, 0x00460013, 0x00500013, 0x0051001F,
        0x10300013, 0x10310040, 0x10320040, 0x10330040, 0x10340040, 0x1035000B, 0x10360013, 0x10370013,
        0x10380013, 0x10390013, 0x103A0013, 0x103B0013, 0x103C0013};

namespace {

constexpr int calendar_progress_step = 25;

void take_number(const PimValues& read, int i, int& field)
{
    // A value the read lacks leaves the field as it was, so defaults and earlier contents survive;
    // the flag and time helpers below keep the same rule.
    if (auto number = read.number(i))
        field = static_cast<int>(*number);
}

void take_kind(const PimValues& read, int i, platform::RecurrenceType& field)
{
    if (auto number = read.number(i))
        field = static_cast<platform::RecurrenceType>(static_cast<int>(*number));
}

void take_flag(const PimValues& read, int i, bool& field)
{
    if (auto number = read.number(i))
        field = *number != 0;
}

void take_time(const PimValues& read, int i, foundation::DateTime& field)
{
    if (auto time = read.time(i))
        field = *time;
}

} // namespace

void fill_event(CalendarEvent& event, const CEPROPVAL* values, ULONG size)
{
    PimValues read(values, size, calendar_properties.data(), calendar_property_count);
    for (int i = 0; i < read.count(); ++i) {
        switch (calendar_properties[static_cast<std::size_t>(i)]) {
        case 0x10000066:
            take_number(read, i, event.id);
            break;
        case 0x0020001F:
            if (auto text = read.text(i))
                event.subject = std::move(*text);
            break;
        case 0x0022000B:
            take_flag(read, i, event.recurring);
            break;
        case 0x10400013:
            take_number(read, i, event.duration);
            break;
        case 0x10420040:
            take_time(read, i, event.start);
            break;
        case 0x10430040:
            take_time(read, i, event.end);
            break;
        case 0x0044000B:
            take_flag(read, i, event.all_day);
            break;
        case 0x10300013:
            take_kind(read, i, event.recurrence_type);
            break;
        case 0x10310040:
            take_time(read, i, event.pattern_start);
            break;
        case 0x10320040:
            take_time(read, i, event.end_bound);
            break;
        case 0x10340040:
            take_time(read, i, event.last_bound);
            break;
        case 0x1035000B:
            take_flag(read, i, event.no_end);
            break;
        case 0x10360013:
            take_number(read, i, event.occurrences);
            break;
        case 0x10370013:
            take_number(read, i, event.interval);
            break;
        case 0x10380013:
            take_number(read, i, event.weekday_mask);
            break;
        case 0x10390013:
            take_number(read, i, event.day_of_month);
            break;
        case 0x103A0013:
            take_number(read, i, event.instance);
            break;
        case 0x103C0013:
            take_number(read, i, event.month_of_year);
            break;
        default:
            // Read with the others and not used.
            break;
        }
    }
}

CalendarStore::CalendarStore(PimListener* listener)
    : owner(listener)
    , calendar_session(std::make_unique<CalendarSession>(*this))
{
}

CalendarStore::~CalendarStore() = default;

bool CalendarStore::read_event(CalendarEvent& event)
{
    PropertyBuffer buffer(calendar_session->heap());
    // The id is the key here and may then be overwritten by fill_event; returning before that call
    // keeps a failed read from touching the event.
    if (!read_item_props(calendar_session->application(), event.id, calendar_properties, buffer))
        return false;
    fill_event(event, buffer.values, buffer.size);
    return true;
}

void CalendarStore::load_events(std::vector<CalendarEvent>& out)
{
    FolderItemsReader reader(calendar_session->application(), olFolderCalendar, calendar_session->heap());
    if (!reader.is_readable())
        return;
    int count = reader.count();
    // All slots are made empty before reading, so slot i belongs to item i even when an earlier
    // item could not be read, and old contents are dropped.
    out.assign(static_cast<std::size_t>(count), CalendarEvent());
    for (int i = 0; i < count; ++i) {
        if (reader.read(i, calendar_properties))
            fill_event(out[static_cast<std::size_t>(i)], reader.buffer().values, reader.buffer().size);
        if (owner && i % calendar_progress_step != 0)
            owner->on_progress(*this, i, count);
    }
}

} // namespace device
