#pragma once

// Reading PIM items' properties: one item by its object id, or every item of a default folder
// in the store's order, each through one buffer reused from item to item.

#include "device/property_buffer.h"
#include "platform/pim/pim.h"

#include <span>

namespace device {

// False when the id names no item, or its properties cannot be read or are empty.
bool read_item_props(
    platform::PimApplication* app, int id, std::span<const platform::CEPROPID> ids, PropertyBuffer& buffer);

class FolderItemsReader {
public:
    // Holds no items when there is no application or the folder or its items cannot be had.
    FolderItemsReader(platform::PimApplication* app, int folder, platform::HANDLE heap);

    // False when the folder could not be counted: its readers keep what they had.
    bool is_readable() const { return counted; }
    int count() const { return item_count; }
    // Reads the item at the index, from 0; false when its properties cannot be read.
    bool read(int index, std::span<const platform::CEPROPID> ids);
    const PropertyBuffer& buffer() const { return values; }
    // The folder's snapshot, for the reader's owner to keep once the reading is done.
    platform::PimRef<platform::PimItems> take_items() { return std::move(items); }

private:
    platform::PimRef<platform::PimItems> items;
    int item_count = 0;
    bool counted = false;
    PropertyBuffer values;
};

} // namespace device
