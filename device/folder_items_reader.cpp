/*
 * Fetches chosen properties of PIM items into a PropertyBuffer, for one item by its id or by
 * position in a default folder. The constructor opens the folder and counts its items. Check
 * is_readable before calling read, which uses the items collection without testing it.
 */
#include "device/folder_items_reader.h"

namespace device {

using namespace platform;

bool read_item_props(PimApplication* app, int id, std::span<const CEPROPID> ids, PropertyBuffer& buffer)
{
    PimItem* item_made = nullptr;
    if (!app || FAILED(app->GetItemFromOidEx(static_cast<CEOID>(id), 0, &item_made)))
        return false;
    PimRef<PimItem> item(item_made);
    HRESULT result = item->GetProps(ids.data(), CEDB_ALLOWREALLOC, static_cast<WORD>(ids.size()),
        &buffer.values, &buffer.size, buffer.owner_heap());
    return SUCCEEDED(result) && buffer.size != 0;
}

FolderItemsReader::FolderItemsReader(PimApplication* app, int folder, HANDLE heap)
    : values(heap)
{
    PimFolder* folder_made = nullptr;
    if (!app || FAILED(app->GetDefaultFolder(folder, &folder_made)))
        return;
    PimRef<PimFolder> default_folder(folder_made);
    PimItems* items_made = nullptr;
    if (FAILED(default_folder->get_Items(&items_made)))
        return;
    items.reset(items_made);
    int count = 0;
    if (FAILED(items->get_Count(&count)) || count < 0)
        return;
    item_count = count;
    counted = true;
}

bool FolderItemsReader::read(int index, std::span<const CEPROPID> ids)
{
    // Callers count from 0 but the collection counts from 1, so index 0 asks for item 1.
    // CEDB_ALLOWREALLOC lets the call enlarge the buffer.
    HRESULT result = items->GetProps(index + 1, ids.data(), CEDB_ALLOWREALLOC, static_cast<WORD>(ids.size()),
        &values.values, &values.size, values.owner_heap());
    return SUCCEEDED(result);
}

} // namespace device
