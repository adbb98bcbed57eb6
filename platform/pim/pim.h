#pragma once

// The Pocket Outlook object model over the PIM store of the root (<root>/.host/pim.db): an
// application object that logs on (with or without a window), the default folders with their
// item collections, items by object id, their typed property values and the picture stream.
// Property buffers are allocated in the heap the caller names and grown there when the caller
// allows it (CEDB_ALLOWREALLOC); the caller frees them with HeapFree.
//
// A folder whose notification property is set sends change messages to the window its
// application object logged on with, whichever process of the root changes an item of the
// folder: PIM_ITEM_CREATED_LOCAL.. for changes made on the device, PIM_ITEM_CREATED_REMOTE..
// for changes that come from a desktop sync. wParam is the item's object id, lParam the folder.
//
// Fail switches: "CreatePimApplication", "Logon", "GetDefaultFolder", "get_Items", "get_Count",
// "GetItemFromOidEx", "GetProps", "SetProps", "OpenProperty".

#include "platform/pim/process_heap.h"
#include "platform/types.h"
#include "platform/ui/messages.h"

#include <memory>

namespace platform {

using HRESULT = LONG;
using CEOID = DWORD;
using CEPROPID = DWORD;
using USHORT = std::uint16_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
// An object id that names no item.
inline constexpr HRESULT E_PIM_ITEM_NOT_FOUND = static_cast<HRESULT>(0x80070490);
// A buffer that cannot hold the values and may not be grown.
inline constexpr HRESULT E_PIM_BUFFER_TOO_SMALL = static_cast<HRESULT>(0x8007007A);

inline constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
inline constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

inline constexpr int olFolderCalendar = 9;
inline constexpr int olFolderContacts = 10;

// Value types: the low 16 bits of a property id.
inline constexpr WORD CEVT_I2 = 2;
inline constexpr WORD CEVT_I4 = 3;
inline constexpr WORD CEVT_R8 = 5;
inline constexpr WORD CEVT_BOOL = 11;
inline constexpr WORD CEVT_UI2 = 18;
inline constexpr WORD CEVT_UI4 = 19;
inline constexpr WORD CEVT_LPWSTR = 31;
inline constexpr WORD CEVT_FILETIME = 64;
inline constexpr WORD CEVT_BLOB = 65;
// The object id of an item, and a stream read through OpenProperty.
inline constexpr WORD CEVT_PIM_OID = 0x0066;
inline constexpr WORD CEVT_PIM_STREAM = 0x0064;

inline constexpr WORD type_of(CEPROPID id)
{
    return static_cast<WORD>(id & 0xFFFF);
}

// GetProps may grow the caller's buffer.
inline constexpr ULONG CEDB_ALLOWREALLOC = 0x00000001;
// wFlags of a value that the item does not have.
inline constexpr WORD CEDB_PROPNOTFOUND = 0x0100;

inline constexpr CEPROPID PIMPR_OID = 0x10000066;
inline constexpr CEPROPID PIMPR_PICTURE = 0x00FF0064;
// Set on a folder: which change messages its items send (bits of PIMFOLDERNOTIFICATION_).
inline constexpr CEPROPID PIMPR_FOLDERNOTIFICATIONS = 0x10010013;
inline constexpr ULONG PIMFOLDERNOTIFICATION_LOCAL = 0x1;
inline constexpr ULONG PIMFOLDERNOTIFICATION_REMOTE = 0x2;
inline constexpr ULONG PIMFOLDERNOTIFICATION_ALL = 0x3;

inline constexpr UINT PIM_ITEM_CREATED_LOCAL = 0x8100;
inline constexpr UINT PIM_ITEM_DELETED_LOCAL = 0x8101;
inline constexpr UINT PIM_ITEM_CHANGED_LOCAL = 0x8102;
inline constexpr UINT PIM_ITEM_CREATED_REMOTE = 0x8105;
inline constexpr UINT PIM_ITEM_DELETED_REMOTE = 0x8106;
inline constexpr UINT PIM_ITEM_CHANGED_REMOTE = 0x8107;

struct CEBLOB {
    DWORD dwCount = 0;
    BYTE* lpb = nullptr;
};

union CEVALUNION {
    short iVal;
    USHORT uiVal;
    LONG lVal;
    ULONG ulVal;
    FILETIME filetime;
    LPWSTR lpwstr;
    CEBLOB blob;
    BOOL boolVal;
    double dblVal;
};

struct CEPROPVAL {
    CEPROPID propid = 0;
    WORD wLenData = 0;
    WORD wFlags = 0;
    CEVALUNION val {};
};

// The bytes of a stream property, read front to back.
class PimStream {
public:
    virtual ULONG Release() = 0;
    // S_OK with *read < size at the end of the stream.
    virtual HRESULT Read(void* out, ULONG size, ULONG* read) = 0;

protected:
    ~PimStream() = default;
};

class PimItem {
public:
    virtual ULONG Release() = 0;
    // The values of the ids in the order asked, in one block: the CEPROPVAL array, then the
    // texts and blobs it points to. *size is the block's size in bytes. With
    // CEDB_ALLOWREALLOC a null or small *buffer is allocated or grown in the heap; without it
    // a small one fails with E_PIM_BUFFER_TOO_SMALL and *size set to the size needed.
    virtual HRESULT GetProps(
        const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size, HANDLE heap)
        = 0;
    virtual HRESULT SetProps(ULONG flags, WORD count, const CEPROPVAL* values) = 0;
    // The stream of a stream property (the picture), for reading only (GENERIC_READ).
    virtual HRESULT OpenProperty(CEPROPID id, DWORD access, PimStream** stream) = 0;

protected:
    ~PimItem() = default;
};

// A snapshot of a folder's items, numbered from 1 in the order they were made.
class PimItems {
public:
    virtual ULONG Release() = 0;
    virtual HRESULT get_Count(int* count) = 0;
    // As PimItem::GetProps, for the item at the index.
    virtual HRESULT GetProps(
        int index, const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** buffer, ULONG* size, HANDLE heap)
        = 0;
    // The item at the index, taken from the snapshot without reading the store: when it has
    // been deleted since, its own calls answer E_PIM_ITEM_NOT_FOUND.
    virtual HRESULT Item(int index, PimItem** item) = 0;

protected:
    ~PimItems() = default;
};

class PimFolder {
public:
    virtual ULONG Release() = 0;
    virtual HRESULT get_Items(PimItems** items) = 0;
    // Only PIMPR_FOLDERNOTIFICATIONS can be set on a folder; it needs an application object
    // logged on with a window, which then receives the folder's change messages.
    virtual HRESULT SetProps(ULONG flags, WORD count, const CEPROPVAL* values) = 0;

protected:
    ~PimFolder() = default;
};

class PimApplication {
public:
    virtual ULONG Release() = 0;
    // The window, which may be null, receives the change messages of the folders set up
    // through this object. Every other call needs a logon first.
    virtual HRESULT Logon(HWND window) = 0;
    virtual HRESULT Logoff() = 0;
    virtual HRESULT GetDefaultFolder(int folder, PimFolder** out) = 0;
    // E_PIM_ITEM_NOT_FOUND for an id that names no item.
    virtual HRESULT GetItemFromOidEx(CEOID oid, DWORD flags, PimItem** item) = 0;

protected:
    ~PimApplication() = default;
};

// Holds one reference to an object of the model (or of the imaging component) and releases it.
struct ReleaseObject {
    template<typename T> void operator()(T* object) const
    {
        if (object)
            object->Release();
    }
};
template<typename T> using PimRef = std::unique_ptr<T, ReleaseObject>;

// A new application object, not logged on.
HRESULT create_pim_application(PimApplication** application);

} // namespace platform
