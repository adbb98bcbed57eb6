/*
 * Finds MAPI message stores by display name and starts the messaging program to compose an SMS or
 * a mail. compose_sms lists the stores, picks one by name and passes it with the quoted number and
 * text on a command line; compose_mail hands on its caller's command line unchanged. mailto_uri
 * escapes an address for use in a URI. Rows, values and the table are released by small holder
 * classes, but an opened store is left for the caller to release.
 */
#include "device/messaging.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "platform/handles.h"
#include "platform/process/process.h"
#include "platform/state/system_info.h"
#include "platform/utf16.h"

namespace device {

using namespace platform;

namespace {

bool failed(HRESULT result)
{
    return result < 0;
}

// Releases what a MAPI call handed out when the walk leaves a step, early or not.
class RowHolder {
public:
    ~RowHolder() { FreeProws(rows); }
    SRowSet** out()
    {
        // The previous row set is freed before the pointer is handed out again, so one holder
        // serves every pass of a loop.
        FreeProws(rows);
        rows = nullptr;
        return &rows;
    }
    SRowSet* get() const { return rows; }

private:
    SRowSet* rows = nullptr;
};

class ValuesHolder {
public:
    ~ValuesHolder() { MAPIFreeBuffer(values); }
    SPropValue** out() { return &values; }
    SPropValue* get() const { return values; }

private:
    SPropValue* values = nullptr;
};

class TableHolder {
public:
    ~TableHolder()
    {
        if (table)
            table->Release();
    }
    IMAPITable* table = nullptr;
};

// The display name, when the store gave one: a store without the property answers with a
// value of the error type, whose union holds no text.
std::u16string display_name(const SPropValue& value)
{
    if (value.ulPropTag != PR_DISPLAY_NAME || !value.Value.lpszW)
        return {};
    return value.Value.lpszW;
}

// Releases the store of the previous row first, so a walk holds one store at a time. The caller
// must have checked that the row's first property is the entry id, because it is read here as
// binary without a test.
HRESULT open_row_store(IMAPISession& session, const SRow& row, IMsgStore*& store)
{
    if (store) {
        store->Release();
        store = nullptr;
    }
    const SBinary& id = row.lpProps[0].Value.bin;
    return session.OpenMsgStore(0, id.cb, id.lpb, nullptr, 0, &store);
}

} // namespace

// Walks the stores table one row at a time, opening each store to read its name, until a name
// matches the wanted one. On 0 the store is the match; on another result it may still be the last
// one opened, so the caller releases whatever is not null. The store passed in must be null or a
// held reference, since it is released before the next open.
HRESULT find_message_store(std::vector<std::u16string>* names, const std::u16string& wanted,
    IMAPISession& session, IMsgStore*& store)
{
    TableHolder table;
    HRESULT result = session.GetMsgStoresTable(MAPI_UNICODE, &table.table);
    if (failed(result))
        return result;
    RowHolder rows;
    while (true) {
        result = table.table->QueryRows(1, 0, rows.out());
        if (failed(result))
            return result;
        SRowSet* set = rows.get();
        // An empty row set is the end of the table. A row that does not start with an entry id
        // ends the walk with the same result.
        if (!set || set->cRows == 0 || set->aRow[0].cValues == 0
            || set->aRow[0].lpProps[0].ulPropTag != PR_ENTRYID)
            return store_not_found;
        result = open_row_store(session, set->aRow[0], store);
        if (failed(result))
            return result;
        SPropTagArray tags {1, {PR_DISPLAY_NAME}};
        ULONG count = 0;
        // This holder lives for one pass, so the name is copied into a string before its buffer is
        // freed.
        ValuesHolder values;
        result = store->GetProps(&tags, MAPI_UNICODE, &count, values.out());
        if (failed(result))
            return result;
        // A success without exactly one value is no name, and must not read as a found store.
        if (count != 1)
            return MAPI_E_CALL_FAILED;
        std::u16string name = display_name(*values.get());
        if (names)
            names->push_back(name);
        foundation::get_log() << u"Store name: " << name << u"\n";
        // A store without a name never matches, even when the wanted name is empty.
        if (!name.empty() && foundation::same_path(name, wanted))
            return 0;
    }
}

std::vector<std::u16string> list_message_stores()
{
    std::vector<std::u16string> names;
    if (failed(MAPIInitialize(nullptr)))
        return names;
    IMAPISession* session = nullptr;
    if (failed(MAPILogonEx(0, nullptr, nullptr, 0, &session)) || !session) {
        MAPIUninitialize();
        return names;
    }
    IMsgStore* store = nullptr;
    // The result is not examined: names gathered before a failure are still returned.
    find_message_store(&names, u"", *session, store);
    if (store)
        store->Release();
    // Teardown runs in reverse order of setup: the store, then the session, then MAPI itself.
    session->Logoff(0, 0, 0);
    session->Release();
    MAPIUninitialize();
    return names;
}

std::u16string messaging_program()
{
    OSVERSIONINFO version;
    // A failed version query gives the same answer as major version 2 or lower.
    if (GetVersionEx(&version) && version.dwMajorVersion > 2)
        return u"\\Windows\\Tmail.exe";
    return u"\\Windows\\pmail.exe";
}

std::u16string quote_argument(const std::u16string& value)
{
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : value) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"')
            quoted.append(backslashes * 2 + 1, u'\\');
        else
            quoted.append(backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, u'\\');
    return quoted + u"\"";
}

std::u16string sms_command_line(
    const std::u16string& store, const std::u16string& number, const std::u16string& text)
{
    return u"-service " + quote_argument(store) + u" -to " + quote_argument(number) + u" -body "
        + quote_argument(text);
}

namespace {

void start_messaging_program(const std::u16string& command_line)
{
    PROCESS_INFORMATION started;
    if (CreateProcess(messaging_program().c_str(), command_line.c_str(), nullptr, nullptr, FALSE, 0, nullptr,
            nullptr, nullptr, &started)) {
        // Closing the handles does not end the program; it runs on without being waited for.
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
    }
}

} // namespace

void compose_sms(const std::u16string& number, const std::u16string& text)
{
    // The first store with "SMS" in its name is used, matched with case. Without one, nothing is
    // started.
    for (const auto& name : list_message_stores()) {
        if (name.find(u"SMS") == std::u16string::npos)
            continue;
        std::u16string command_line = sms_command_line(name, number, text);
        foundation::get_log() << u"cmd_line = " << command_line << u"\n";
        start_messaging_program(command_line);
        return;
    }
}

void compose_mail(const std::u16string& command_line)
{
    start_messaging_program(command_line);
}

std::u16string mailto_uri(const std::u16string& address)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    std::u16string uri = u"mailto:";
    // Escaping works on UTF-8 bytes, so a space becomes %20 and é (C3 A9) becomes %C3%A9. The
    // unsigned type keeps byte >> 4 between 0 and 15, the range of the digit table.
    for (unsigned char byte : platform::utf16_to_utf8(address)) {
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9')
            || std::u16string_view(u"-._~!$'()*+;:@").find(byte) != std::u16string_view::npos;
        if (plain) {
            uri += static_cast<char16_t>(byte);
        } else {
            uri += u'%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

} // namespace device
