#pragma once

// Messaging (MAPI): the message stores of the phone, named in the host setting
// "message_stores" ("ActiveSync,SMS" by default). A session lists them in its message-store
// table; each row holds the store's entry id, and an opened store gives its display name. An
// empty name in the setting stands for a store that has no display name: its GetProps answers
// MAPI_W_ERRORS_RETURNED with the value's type set to PT_ERROR, as a store without the
// property does on the device.
//
// Memory handed out (rows, property values) is freed with FreeProws and MAPIFreeBuffer.
// Fail switches: "MAPIInitialize", "MAPILogonEx", "GetMsgStoresTable", "QueryRows",
// "OpenMsgStore", "GetProps".

#include "platform/types.h"

namespace platform {

using HRESULT = LONG;
using ULONG_PTR = std::uintptr_t;

inline constexpr HRESULT MAPI_E_CALL_FAILED = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT MAPI_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010F);
inline constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605);
inline constexpr HRESULT MAPI_W_ERRORS_RETURNED = static_cast<HRESULT>(0x00040380);

inline constexpr ULONG MAPI_UNICODE = 0x80000000;

inline constexpr ULONG PT_ERROR = 0x000A;
inline constexpr ULONG PT_UNICODE = 0x001F;
inline constexpr ULONG PT_BINARY = 0x0102;
inline constexpr ULONG PR_ENTRYID = 0x0FFF0102;
inline constexpr ULONG PR_DISPLAY_NAME = 0x3001001F;

inline constexpr ULONG PROP_TYPE(ULONG tag)
{
    return tag & 0xFFFF;
}
inline constexpr ULONG PROP_ID(ULONG tag)
{
    return tag >> 16;
}
inline constexpr ULONG PROP_TAG(ULONG type, ULONG id)
{
    return (id << 16) | type;
}

struct SBinary {
    ULONG cb = 0;
    BYTE* lpb = nullptr;
};

union PropValueUnion {
    LONG l;
    HRESULT err;
    LPWSTR lpszW;
    SBinary bin;
};

struct SPropValue {
    ULONG ulPropTag = 0;
    ULONG dwAlignPad = 0;
    PropValueUnion Value {};
};

struct SRow {
    ULONG ulAdrEntryPad = 0;
    ULONG cValues = 0;
    SPropValue* lpProps = nullptr;
};

// cRows rows follow in place.
struct SRowSet {
    ULONG cRows = 0;
    SRow aRow[1];
};

// cValues tags follow in place.
struct SPropTagArray {
    ULONG cValues = 0;
    ULONG aulPropTag[1] = {};
};

class IMAPITable {
public:
    virtual ULONG Release() = 0;
    // The next rows from the cursor; an empty set at the end of the table.
    virtual HRESULT QueryRows(LONG row_count, ULONG flags, SRowSet** rows) = 0;

protected:
    ~IMAPITable() = default;
};

class IMsgStore {
public:
    virtual ULONG Release() = 0;
    virtual HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count, SPropValue** values) = 0;

protected:
    ~IMsgStore() = default;
};

class IMAPISession {
public:
    virtual ULONG Release() = 0;
    virtual HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) = 0;
    virtual HRESULT OpenMsgStore(ULONG_PTR ui_param, ULONG entry_id_size, const BYTE* entry_id,
        const void* interface_id, ULONG flags, IMsgStore** store)
        = 0;
    virtual HRESULT Logoff(ULONG_PTR ui_param, ULONG flags, ULONG reserved) = 0;

protected:
    ~IMAPISession() = default;
};

// Initialisations are counted; a logon needs one.
HRESULT MAPIInitialize(void* init);
void MAPIUninitialize();
HRESULT MAPILogonEx(
    ULONG_PTR ui_param, LPCWSTR profile, LPCWSTR password, ULONG flags, IMAPISession** session);

ULONG MAPIFreeBuffer(void* buffer);
void FreeProws(SRowSet* rows);

} // namespace platform
