/*
 * Offers the message stores listed in a host setting through a small set of MAPI objects. The
 * calls build on each other: initialise, log on for a session, read entry ids from its stores
 * table, open a store by such an id, then ask the store for its display name. An entry id is only
 * a position in the list, and the list is read again at each use, so ids hold only while the
 * setting keeps its order. Objects end with Release, rows with FreeProws and property values with
 * MAPIFreeBuffer.
 */
#include "platform/mapi/mapi.h"

#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/utf16.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace platform {

namespace {

// Calls of MAPIInitialize not yet undone; logon is refused while it is zero.
std::atomic<int> initialisations = 0;

// The entry id of a store: a mark that no other entry id carries, then its place in the list.
constexpr std::uint32_t store_entry_mark = 0x53544F52;

// Handed out and taken back as raw bytes, so its size is part of the check in OpenMsgStore.
struct StoreEntryId {
    std::uint32_t mark = store_entry_mark;
    std::uint32_t index = 0;
};

// Splits at commas without trimming. Empty parts are kept, so "A,,B" gives three names and an
// empty text gives one empty name; dropping them would shift the indexes in entry ids.
std::vector<std::u16string> store_names()
{
    std::string setting = host_setting_or("message_stores", "ActiveSync,SMS");
    std::vector<std::u16string> names;
    std::size_t start = 0;
    while (true) {
        auto comma = setting.find(',', start);
        names.push_back(utf8_to_utf16(setting.substr(start, comma - start)));
        if (comma == std::string::npos)
            return names;
        start = comma + 1;
    }
}

// One block holds the values and the bytes they point to, so that one MAPIFreeBuffer frees all.
void* allocate(std::size_t bytes)
{
    // Must come from the malloc family because MAPIFreeBuffer calls free.
    void* block = std::calloc(1, bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// The id lies directly behind the value in the same block, and the binary pointer refers to it
// there, so it is valid only until the value is freed.
SPropValue* entry_id_value(std::uint32_t index)
{
    auto* value = static_cast<SPropValue*>(allocate(sizeof(SPropValue) + sizeof(StoreEntryId)));
    auto* bytes = reinterpret_cast<BYTE*>(value + 1);
    StoreEntryId id;
    id.index = index;
    std::memcpy(bytes, &id, sizeof id);
    value->ulPropTag = PR_ENTRYID;
    value->Value.bin = {sizeof id, bytes};
    return value;
}

// An empty name becomes an error value: the same property id with type PT_ERROR, which GetProps
// pairs with a warning result. Otherwise the text follows the value with its terminator, so "SMS"
// takes (3 + 1) * 2 = 8 bytes.
SPropValue* display_name_value(const std::u16string& name)
{
    if (name.empty()) {
        auto* value = static_cast<SPropValue*>(allocate(sizeof(SPropValue)));
        value->ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(PR_DISPLAY_NAME));
        value->Value.err = MAPI_E_NOT_FOUND;
        return value;
    }
    std::size_t text_bytes = (name.size() + 1) * sizeof(char16_t);
    auto* value = static_cast<SPropValue*>(allocate(sizeof(SPropValue) + text_bytes));
    auto* text = reinterpret_cast<char16_t*>(value + 1);
    std::memcpy(text, name.c_str(), text_bytes);
    value->ulPropTag = PR_DISPLAY_NAME;
    value->Value.lpszW = text;
    return value;
}

class MsgStore final : public IMsgStore {
public:
    explicit MsgStore(std::u16string name)
        : name(std::move(name))
    {
    }

    ULONG Release() override
    {
        // There is no reference count: the first Release destroys the object, so it must have been
        // made with new.
        delete this;
        return 0;
    }

    // Answers a request for exactly one tag, PR_DISPLAY_NAME, and refuses other requests. The
    // warning for an empty name still hands out one value that the caller must free.
    HRESULT GetProps(const SPropTagArray* tags, ULONG, ULONG* count, SPropValue** values) override
    {
        if (!tags || !count || !values || tags->cValues != 1 || tags->aulPropTag[0] != PR_DISPLAY_NAME)
            return MAPI_E_INVALID_PARAMETER;
        if (should_fail("GetProps"))
            return MAPI_E_CALL_FAILED;
        *values = display_name_value(name);
        *count = 1;
        return name.empty() ? MAPI_W_ERRORS_RETURNED : 0;
    }

private:
    std::u16string name;
};

// A forward-only cursor over the stores. Their number is fixed when the table is made.
class StoresTable final : public IMAPITable {
public:
    ULONG Release() override
    {
        delete this;
        return 0;
    }

    // Returns at most row_count rows and moves on. With two stores, asking for ten gives two rows,
    // and the next call succeeds with none, which marks the end. That empty set is allocated too
    // and needs freeing.
    HRESULT QueryRows(LONG row_count, ULONG, SRowSet** rows) override
    {
        if (!rows || row_count <= 0)
            return MAPI_E_INVALID_PARAMETER;
        if (should_fail("QueryRows"))
            return MAPI_E_CALL_FAILED;
        std::size_t left = cursor < stores ? stores - cursor : 0;
        std::size_t taken = std::min<std::size_t>(left, static_cast<std::size_t>(row_count));
        auto* set = static_cast<SRowSet*>(allocate(sizeof(SRowSet) + taken * sizeof(SRow)));
        set->cRows = static_cast<ULONG>(taken);
        for (std::size_t i = 0; i < taken; ++i) {
            set->aRow[i].cValues = 1;
            set->aRow[i].lpProps = entry_id_value(static_cast<std::uint32_t>(cursor++));
        }
        *rows = set;
        return 0;
    }

private:
    std::size_t stores = store_names().size();
    std::size_t cursor = 0;
};

// Tables and stores keep no pointer to their session, so they stay usable after it is logged off
// or released.
class Session final : public IMAPISession {
public:
    ULONG Release() override
    {
        delete this;
        return 0;
    }

    HRESULT GetMsgStoresTable(ULONG, IMAPITable** table) override
    {
        if (!table)
            return MAPI_E_INVALID_PARAMETER;
        if (logged_off || should_fail("GetMsgStoresTable"))
            return MAPI_E_CALL_FAILED;
        *table = new StoresTable;
        return 0;
    }

    HRESULT OpenMsgStore(
        ULONG_PTR, ULONG entry_id_size, const BYTE* entry_id, const void*, ULONG, IMsgStore** store) override
    {
        StoreEntryId id;
        if (!store || !entry_id || entry_id_size != sizeof id)
            return MAPI_E_INVALID_PARAMETER;
        // Copied out because the caller's bytes need not be aligned for the structure.
        std::memcpy(&id, entry_id, sizeof id);
        auto names = store_names();
        if (id.mark != store_entry_mark || id.index >= names.size())
            return MAPI_E_NOT_FOUND;
        if (logged_off || should_fail("OpenMsgStore"))
            return MAPI_E_CALL_FAILED;
        *store = new MsgStore(names[id.index]);
        return 0;
    }

    HRESULT Logoff(ULONG_PTR, ULONG, ULONG) override
    {
        // Only marks the session: later requests for tables or stores fail, but the object lives
        // until Release.
        logged_off = true;
        return 0;
    }

private:
    bool logged_off = false;
};

} // namespace

HRESULT MAPIInitialize(void*)
{
    if (should_fail("MAPIInitialize"))
        return MAPI_E_CALL_FAILED;
    ++initialisations;
    return 0;
}

void MAPIUninitialize()
{
    int count = initialisations.load();
    // Stops at zero, so a surplus call cannot make the count negative and let a logon pass the
    // test for zero. A failed exchange reloads count before the next try.
    while (count > 0 && !initialisations.compare_exchange_weak(count, count - 1)) { }
}

HRESULT MAPILogonEx(ULONG_PTR, LPCWSTR, LPCWSTR, ULONG, IMAPISession** session)
{
    if (!session)
        return MAPI_E_INVALID_PARAMETER;
    *session = nullptr;
    if (initialisations.load() == 0)
        return MAPI_E_NOT_INITIALIZED;
    if (should_fail("MAPILogonEx"))
        return MAPI_E_LOGON_FAILED;
    *session = new Session;
    return 0;
}

ULONG MAPIFreeBuffer(void* buffer)
{
    std::free(buffer);
    return 0;
}

void FreeProws(SRowSet* rows)
{
    if (!rows)
        return;
    // Each row's values are a block of their own and must go first, since their pointers are in
    // the set.
    for (ULONG i = 0; i < rows->cRows; ++i)
        MAPIFreeBuffer(rows->aRow[i].lpProps);
    MAPIFreeBuffer(rows);
}

} // namespace platform
