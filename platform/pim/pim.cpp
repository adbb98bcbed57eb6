#include "platform/pim/pim.h"

#include "platform/fail_switch.h"
#include "platform/fs/files.h"
#include "platform/pim/pim_database.h"
#include "platform/pim/ref_counted.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// What the application object and everything it handed out share: the connection to the
// store and the logon.
struct Session {
    // Set by Logon and left in place by Logoff, so items and folders handed out before a logoff
    // can still reach the store.
    std::unique_ptr<PimDatabase> db;
    bool logged_on = false;
    HWND window = nullptr;
};

// The blocks of the value buffer start on this boundary, so that every value is aligned.
constexpr std::size_t block_alignment = alignof(CEPROPVAL);

// Rounds up to a multiple of block_alignment; the mask works because an alignment is a power of
// two. With an alignment of 8, 13 becomes 20 & ~7 = 16, and 16 stays 16.
std::size_t aligned(std::size_t bytes)
{
    return (bytes + block_alignment - 1) & ~(block_alignment - 1);
}

const PimValue* find_value(const std::vector<PimValue>& stored, CEPROPID id)
{
    for (const auto& value : stored) {
        if (value.id == id)
            return &value;
    }
    return nullptr;
}

bool in_block(WORD type)
{
    return type == CEVT_LPWSTR || type == CEVT_BLOB;
}

// The bytes a value takes after the array: a text with its terminator, or a blob.
std::size_t tail_bytes(const PimValue& value)
{
    // The stored size is in bytes and leaves out the terminator: a text of 5 characters has 10
    // bytes and needs 12 before rounding.
    WORD type = type_of(value.id);
    if (type == CEVT_LPWSTR)
        return aligned(value.data.size() + sizeof(char16_t));
    return type == CEVT_BLOB ? aligned(value.data.size()) : 0;
}

void set_number(CEPROPVAL& out, WORD type, long long number)
{
    switch (type) {
    case CEVT_I2:
        out.val.iVal = static_cast<short>(number);
        break;
    case CEVT_UI2:
        out.val.uiVal = static_cast<USHORT>(number);
        break;
    case CEVT_BOOL:
        out.val.boolVal = number != 0 ? TRUE : FALSE;
        break;
    case CEVT_FILETIME:
        out.val.filetime.dwLowDateTime = static_cast<DWORD>(number);
        out.val.filetime.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(number) >> 32);
        break;
    case CEVT_R8:
        // A double is kept as the bit pattern of the 64-bit number, so the bits are copied, not
        // converted.
        std::memcpy(&out.val.dblVal, &number, sizeof number);
        break;
    default:
        out.val.ulVal = static_cast<ULONG>(number);
        break;
    }
}

// Makes two passes over ids: the first adds up the space, the second writes. The buffer is an
// array of count entries followed by the texts and blobs, and the pointers in the entries lead
// into that same block, so freeing it releases everything and moving it would break them. An id
// asked for twice gets its own copy, counted in both passes.
HRESULT make_values(const std::vector<PimValue>& stored, CEOID oid, const CEPROPID* ids, ULONG flags,
    WORD count, CEPROPVAL** buffer, ULONG* size, HANDLE heap)
{
    if (!buffer || !size || (count > 0 && !ids))
        return E_POINTER;
    std::size_t needed = aligned(sizeof(CEPROPVAL) * count);
    for (WORD i = 0; i < count; ++i) {
        if (const auto* value = find_value(stored, ids[i]))
            needed += tail_bytes(*value);
    }
    if (needed > 0xFFFFFFFFu)
        return E_OUTOFMEMORY;
    // Without CEDB_ALLOWREALLOC nothing is allocated: the caller learns the needed size and can
    // call again with a buffer that large.
    if (!*buffer || *size < needed) {
        if (!(flags & CEDB_ALLOWREALLOC)) {
            *size = static_cast<ULONG>(needed);
            return E_PIM_BUFFER_TOO_SMALL;
        }
        // A failed HeapReAlloc leaves the old block valid, and *buffer is not touched then, so the
        // caller still owns it.
        void* block = *buffer ? HeapReAlloc(heap, 0, *buffer, needed) : HeapAlloc(heap, 0, needed);
        if (!block)
            return E_OUTOFMEMORY;
        *buffer = static_cast<CEPROPVAL*>(block);
    }
    *size = static_cast<ULONG>(needed);
    auto* base = reinterpret_cast<BYTE*>(*buffer);
    // Starts right behind the array and advances by the same tail_bytes that needed was summed
    // from, so the writes stay inside the block.
    std::size_t tail = aligned(sizeof(CEPROPVAL) * count);
    for (WORD i = 0; i < count; ++i) {
        CEPROPVAL out;
        out.propid = ids[i];
        WORD type = type_of(ids[i]);
        const PimValue* value = find_value(stored, ids[i]);
        if (ids[i] == PIMPR_OID) {
            out.val.ulVal = oid;
        } else if (!value || type == CEVT_PIM_STREAM || type == CEVT_PIM_OID) {
            // A missing property is flagged in its own entry while the call still returns S_OK, so
            // callers must look at wFlags before using val. A stream property is flagged even when
            // it is stored.
            out.wFlags = CEDB_PROPNOTFOUND;
        } else if (in_block(type)) {
            BYTE* at = base + tail;
            if (!value->data.empty())
                std::memcpy(at, value->data.data(), value->data.size());
            if (type == CEVT_LPWSTR) {
                std::memset(at + value->data.size(), 0, sizeof(char16_t));
                out.val.lpwstr = reinterpret_cast<LPWSTR>(at);
            } else {
                out.val.blob = {static_cast<DWORD>(value->data.size()), at};
            }
            tail += tail_bytes(*value);
        } else {
            set_number(out, type, value->number);
        }
        // Copying the entry as bytes asks no particular alignment of a buffer the caller supplied.
        std::memcpy(base + sizeof(CEPROPVAL) * i, &out, sizeof out);
    }
    return S_OK;
}

// A value given to SetProps as the store keeps it; false for a type it cannot keep.
bool stored_value(const CEPROPVAL& in, PimValue& out)
{
    WORD type = type_of(in.propid);
    switch (type) {
    case CEVT_LPWSTR: {
        if (!in.val.lpwstr)
            return false;
        out = PimValue::of_text(in.propid, std::u16string_view(in.val.lpwstr));
        return true;
    }
    case CEVT_BLOB:
        if (in.val.blob.dwCount > 0 && !in.val.blob.lpb)
            return false;
        out = PimValue::of_bytes(
            in.propid, std::vector<BYTE>(in.val.blob.lpb, in.val.blob.lpb + in.val.blob.dwCount));
        return true;
    case CEVT_I2:
        out = PimValue::of_number(in.propid, in.val.iVal);
        return true;
    case CEVT_UI2:
        out = PimValue::of_number(in.propid, in.val.uiVal);
        return true;
    case CEVT_I4:
        out = PimValue::of_number(in.propid, in.val.lVal);
        return true;
    case CEVT_UI4:
        out = PimValue::of_number(in.propid, in.val.ulVal);
        return true;
    case CEVT_BOOL:
        out = PimValue::of_number(in.propid, in.val.boolVal != 0 ? 1 : 0);
        return true;
    case CEVT_FILETIME:
        out = PimValue::of_number(in.propid,
            static_cast<long long>((static_cast<unsigned long long>(in.val.filetime.dwHighDateTime) << 32)
                | in.val.filetime.dwLowDateTime));
        return true;
    default:
        return false;
    }
}

class Stream final : public PimStream, private RefCounted {
public:
    explicit Stream(std::vector<BYTE> bytes)
        : bytes(std::move(bytes))
    {
    }
    ULONG Release() override { return release(); }
    HRESULT Read(void* out, ULONG size, ULONG* read) override
    {
        if (!out && size > 0)
            return E_POINTER;
        // The position does not pass the end, so the subtraction cannot wrap. At the end n is 0
        // and the call still succeeds: a short count, not an error, tells the reader that the
        // stream is over.
        std::size_t n = std::min<std::size_t>(size, bytes.size() - at);
        if (n > 0)
            std::memcpy(out, bytes.data() + at, n);
        at += n;
        if (read)
            *read = static_cast<ULONG>(n);
        return S_OK;
    }

private:
    std::vector<BYTE> bytes;
    std::size_t at = 0;
};

class Item final : public PimItem, private RefCounted {
public:
    Item(std::shared_ptr<Session> session, CEOID oid, int folder)
        : session(std::move(session))
        , oid(oid)
        , folder(folder)
    {
    }
    ULONG Release() override { return release(); }

    HRESULT GetProps(
        const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size, HANDLE heap) override
    {
        if (should_fail("GetProps"))
            return E_FAIL;
        if (!session->db->values(oid, stored))
            return E_PIM_ITEM_NOT_FOUND;
        return make_values(stored, oid, ids, flags, count, buffer, size, heap);
    }

    HRESULT SetProps(ULONG, WORD count, const CEPROPVAL* values) override
    {
        if (count > 0 && !values)
            return E_POINTER;
        if (should_fail("SetProps"))
            return E_FAIL;
        // All values are converted before the store is touched, so one unsupported type or null
        // text refuses the whole call and changes nothing.
        std::vector<PimValue> changed(count);
        for (WORD i = 0; i < count; ++i) {
            if (!stored_value(values[i], changed[i]))
                return E_INVALIDARG;
        }
        if (!session->db->set_values(oid, changed))
            return E_PIM_ITEM_NOT_FOUND;
        // Sent only after the store has taken the values, with the folder that was looked up when
        // the item was opened.
        session->db->notify(folder, oid, PimChange::changed, ChangeOrigin::device);
        return S_OK;
    }

    HRESULT OpenProperty(CEPROPID id, DWORD access, PimStream** stream) override
    {
        if (!stream)
            return E_POINTER;
        if (type_of(id) != CEVT_PIM_STREAM || access != GENERIC_READ)
            return E_INVALIDARG;
        if (should_fail("OpenProperty"))
            return E_FAIL;
        PimValue value;
        switch (session->db->value(oid, id, value)) {
        case PimDatabase::ValueRead::no_item:
            return E_PIM_ITEM_NOT_FOUND;
        case PimDatabase::ValueRead::no_value:
            return E_FAIL;
        case PimDatabase::ValueRead::found:
            break;
        }
        *stream = new Stream(std::move(value.data));
        return S_OK;
    }

private:
    std::shared_ptr<Session> session;
    CEOID oid = 0;
    int folder = 0;
    std::vector<PimValue> stored;
};

class Items final : public PimItems, private RefCounted {
public:
    Items(std::shared_ptr<Session> session, int folder, std::vector<CEOID> oids)
        : session(std::move(session))
        , folder(folder)
        , oids(std::move(oids))
    {
    }
    ULONG Release() override { return release(); }

    HRESULT get_Count(int* count) override
    {
        if (!count)
            return E_POINTER;
        if (should_fail("get_Count"))
            return E_FAIL;
        *count = static_cast<int>(oids.size());
        return S_OK;
    }

    HRESULT GetProps(int index, const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size,
        HANDLE heap) override
    {
        // Index 1 is the first item, so 0 is refused and 1 is taken off before the lookup.
        if (index < 1 || static_cast<std::size_t>(index) > oids.size())
            return E_INVALIDARG;
        if (should_fail("GetProps"))
            return E_FAIL;
        CEOID oid = oids[static_cast<std::size_t>(index) - 1];
        if (!session->db->values(oid, stored))
            return E_PIM_ITEM_NOT_FOUND;
        return make_values(stored, oid, ids, flags, count, buffer, size, heap);
    }

    HRESULT Item(int index, PimItem** item) override
    {
        if (!item)
            return E_POINTER;
        if (index < 1 || static_cast<std::size_t>(index) > oids.size())
            return E_INVALIDARG;
        *item = new class Item(session, oids[static_cast<std::size_t>(index) - 1], folder);
        return S_OK;
    }

private:
    std::shared_ptr<Session> session;
    int folder = 0;
    std::vector<CEOID> oids;
    std::vector<PimValue> stored;
};

class Folder final : public PimFolder, private RefCounted {
public:
    Folder(std::shared_ptr<Session> session, int folder)
        : session(std::move(session))
        , folder(folder)
    {
    }
    ULONG Release() override { return release(); }

    HRESULT get_Items(PimItems** items) override
    {
        if (!items)
            return E_POINTER;
        std::vector<CEOID> oids;
        if (should_fail("get_Items") || !session->db->items(folder, oids))
            return E_FAIL;
        *items = new Items(session, folder, std::move(oids));
        return S_OK;
    }

    // The one property accepted here is PIMPR_FOLDERNOTIFICATIONS, whose bits go to the store as
    // the watch of the logon window on this folder. The ids are all checked first, so a foreign
    // one sets no watcher, and bits outside PIMFOLDERNOTIFICATION_ALL are masked off.
    HRESULT SetProps(ULONG, WORD count, const CEPROPVAL* values) override
    {
        if (count > 0 && !values)
            return E_POINTER;
        if (should_fail("SetProps"))
            return E_FAIL;
        for (WORD i = 0; i < count; ++i) {
            if (values[i].propid != PIMPR_FOLDERNOTIFICATIONS)
                return E_INVALIDARG;
        }
        // Change messages need a window to go to.
        if (count > 0 && !session->window)
            return E_FAIL;
        for (WORD i = 0; i < count; ++i) {
            if (!session->db->set_watcher(
                    session->window, folder, values[i].val.ulVal & PIMFOLDERNOTIFICATION_ALL))
                return E_FAIL;
        }
        return S_OK;
    }

private:
    std::shared_ptr<Session> session;
    int folder = 0;
};

class Application final : public PimApplication, private RefCounted {
public:
    ULONG Release() override { return release(); }

    HRESULT Logon(HWND window) override
    {
        if (session->logged_on)
            return E_FAIL;
        if (should_fail("Logon"))
            return E_FAIL;
        session->db = PimDatabase::open();
        if (!session->db)
            return E_FAIL;
        // Set only once the store is open, so a logon that failed can be tried again.
        session->logged_on = true;
        session->window = window;
        return S_OK;
    }

    HRESULT Logoff() override
    {
        if (!session->logged_on)
            return E_FAIL;
        // The watchers are removed while the window is still known; clearing it first would leave
        // them registered.
        if (session->window)
            session->db->remove_watchers(session->window);
        session->logged_on = false;
        session->window = nullptr;
        return S_OK;
    }

    HRESULT GetDefaultFolder(int folder, PimFolder** out) override
    {
        if (!out)
            return E_POINTER;
        if (!session->logged_on || should_fail("GetDefaultFolder"))
            return E_FAIL;
        if (!PimDatabase::is_default_folder(folder))
            return E_INVALIDARG;
        *out = new Folder(session, folder);
        return S_OK;
    }

    HRESULT GetItemFromOidEx(CEOID oid, DWORD, PimItem** item) override
    {
        if (!item)
            return E_POINTER;
        if (!session->logged_on || should_fail("GetItemFromOidEx"))
            return E_FAIL;
        // The folder is looked up now and kept in the item, because Item::SetProps names it in its
        // change message.
        auto folder = session->db->folder_of(oid);
        if (!folder)
            return E_PIM_ITEM_NOT_FOUND;
        *item = new Item(session, oid, *folder);
        return S_OK;
    }

private:
    // An application destroyed while logged on still has its watchers removed. Folders and items
    // that outlive it keep the Session, and with it the store connection, through their
    // shared_ptr.
    ~Application() override
    {
        if (session->logged_on)
            Logoff();
    }

    std::shared_ptr<Session> session = std::make_shared<Session>();
};

} // namespace

HRESULT create_pim_application(PimApplication** application)
{
    if (!application)
        return E_POINTER;
    if (should_fail("CreatePimApplication"))
        return E_FAIL;
    *application = new Application;
    return S_OK;
}

} // namespace platform
