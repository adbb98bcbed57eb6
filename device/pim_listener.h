#pragma once

// How a store of the PIM (the contacts, the calendar) reports to its owner. Each listener
// ignores reports whose store is not its own.

#include "device/calendar_event.h"
#include "device/contact.h"

namespace device {

// The base of the stores, by which a listener tells its own store's reports.
class PimStoreBase {
public:
    virtual ~PimStoreBase() = default;
};

// The record of an added item: a contact or an appointment, by the store it comes from.
struct PimItemRecord {
    const Contact* contact = nullptr;
    const CalendarEvent* event = nullptr;
};

class PimListener {
public:
    virtual ~PimListener() = default;
    // A new item, already read.
    virtual void on_item_added(const PimStoreBase& store, const PimItemRecord& item) = 0;
    // While a whole folder is read.
    virtual void on_progress(const PimStoreBase& store, int index, int count);
    virtual void on_item_changed(const PimStoreBase& store, int id) = 0;
    virtual void on_item_removed(const PimStoreBase& store, int id) = 0;
};

} // namespace device
