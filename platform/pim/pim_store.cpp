/*
 * Builds and reads property values, and offers item changes as single calls that each open the
 * store, do their work and close it again. A change is committed first and announced to the
 * watching windows afterwards, so a window that reads the item on the message sees the new state.
 */
#include "platform/pim/pim_store.h"

#include "platform/pim/pim_database.h"

#include <cstring>

namespace platform {

PimValue PimValue::of_number(CEPROPID id, long long number)
{
    return {id, number, {}};
}

// Stores the UTF-16 units without a terminator, so "Mobile" takes 12 bytes.
PimValue PimValue::of_text(CEPROPID id, std::u16string_view text)
{
    std::vector<BYTE> bytes(text.size() * sizeof(char16_t));
    if (!bytes.empty())
        std::memcpy(bytes.data(), text.data(), bytes.size());
    return {id, 0, std::move(bytes)};
}

PimValue PimValue::of_bytes(CEPROPID id, std::vector<BYTE> bytes)
{
    return {id, 0, std::move(bytes)};
}

// A last odd byte is dropped: 5 bytes give 2 characters.
std::u16string PimValue::text() const
{
    std::u16string out(data.size() / sizeof(char16_t), u'\0');
    if (!out.empty())
        std::memcpy(out.data(), data.data(), out.size() * sizeof(char16_t));
    return out;
}

CEOID add_pim_item(int folder, const std::vector<PimValue>& values, ChangeOrigin origin)
{
    auto store = PimDatabase::open();
    if (!store)
        return 0;
    CEOID oid = store->add_item(folder, values);
    if (oid != 0)
        store->notify(folder, oid, PimChange::created, origin);
    return oid;
}

bool change_pim_item(CEOID oid, const std::vector<PimValue>& values, ChangeOrigin origin)
{
    auto store = PimDatabase::open();
    if (!store)
        return false;
    // Needed for the message. set_values looks the item up again in its transaction, since it may
    // be deleted in between.
    auto folder = store->folder_of(oid);
    if (!folder || !store->set_values(oid, values))
        return false;
    store->notify(*folder, oid, PimChange::changed, origin);
    return true;
}

bool remove_pim_item(CEOID oid, ChangeOrigin origin)
{
    auto store = PimDatabase::open();
    if (!store)
        return false;
    // Read before the removal, because afterwards nothing tells which folder the item was in.
    auto folder = store->folder_of(oid);
    if (!folder || !store->remove_item(oid))
        return false;
    store->notify(*folder, oid, PimChange::deleted, origin);
    return true;
}

std::vector<PimRecord> list_pim_items(int folder)
{
    std::vector<PimRecord> records;
    auto store = PimDatabase::open();
    std::vector<CEOID> oids;
    if (!store || !store->items(folder, oids))
        return records;
    for (CEOID oid : oids) {
        PimRecord record {oid, {}};
        // values() must come first: it fills the list from the front and cuts it to size, while
        // add_streams appends. An item that fails either read, such as one deleted since the
        // listing, is left out.
        if (store->values(oid, record.values) && store->add_streams(oid, record.values))
            records.push_back(std::move(record));
    }
    return records;
}

} // namespace platform
