#pragma once

// The PIM store from the host's side: what the device tool and the demo-device seed use to
// add, change, remove and list items while programs run. Every change sends the folder's
// change messages to the windows that asked for them, as a change through the object model
// does.

#include "platform/pim/pim.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a change comes from: the device itself, or a desktop sync.
enum class ChangeOrigin { device, desktop };

// One stored value. Numbers, flags and times are kept in `number`; texts (UTF-16 code units,
// no terminator), blobs and streams in `data`.
struct PimValue {
    CEPROPID id = 0;
    long long number = 0;
    std::vector<BYTE> data;

    static PimValue of_number(CEPROPID id, long long number);
    static PimValue of_text(CEPROPID id, std::u16string_view text);
    static PimValue of_bytes(CEPROPID id, std::vector<BYTE> bytes);
    std::u16string text() const;
};

struct PimRecord {
    CEOID oid = 0;
    std::vector<PimValue> values;
};

// The new item's object id, or 0 when the store cannot be written or the folder is not one
// of the default folders.
CEOID add_pim_item(int folder, const std::vector<PimValue>& values, ChangeOrigin origin);
// Replaces the values given and keeps the others; false for an unknown id.
bool change_pim_item(CEOID oid, const std::vector<PimValue>& values, ChangeOrigin origin);
// False for an unknown id.
bool remove_pim_item(CEOID oid, ChangeOrigin origin);
// The folder's items in the order they were made, with all their stored values.
std::vector<PimRecord> list_pim_items(int folder);

} // namespace platform
