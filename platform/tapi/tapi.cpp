#include "platform/tapi/tapi.h"

#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/never_destroyed.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr const char16_t* session_window_class = u"CorvaneTelephonySession";
// Posted by the session to its own hidden window, once per waiting event.
constexpr UINT deliver_event = WM_USER + 0x0E1;
// A caller id longer than this is cut: no network sends one, and the record stays small.
constexpr std::size_t max_number_units = 1024;

struct Event {
    DWORD device = 0;
    DWORD message = 0;
    DWORD_PTR instance = 0;
    DWORD_PTR param1 = 0;
    DWORD_PTR param2 = 0;
    DWORD_PTR param3 = 0;
    // The call is forgotten once this event has been delivered (its idle state).
    HCALL forget = 0;
};

struct Session {
    LINECALLBACK callback = nullptr;
    HWND window = nullptr;
    std::deque<Event> events;
};

struct OpenLine {
    HLINEAPP app = 0;
    DWORD device_id = 0;
    DWORD_PTR instance = 0;
};

struct Call {
    HLINE line = 0;
    DWORD device_id = 0;
    DWORD state = 0;
    DWORD origin = 0;
    DWORD rings = 0;
    std::u16string number;
};

// The lock guards all three maps and the handle counter. Sessions, lines and calls draw from the
// one counter, so a handle of one kind is not mistaken for another, and the start above 0 leaves 0
// free to mean no call.
struct Service {
    std::mutex lock;
    DWORD next_handle = 0x10000;
    std::map<HLINEAPP, Session> sessions;
    std::map<HLINE, OpenLine> lines;
    std::map<HCALL, Call> calls;
};

Service& service()
{
    static NeverDestroyed<Service> instance;
    return *instance;
}

// true for a voice line, false for a data line, by device id.
std::vector<bool> line_devices()
{
    std::string setting = host_setting_or("tapi_lines", "voice,data");
    std::vector<bool> devices;
    std::size_t start = 0;
    // A start equal to the size is allowed, for an empty text or a trailing comma; the empty piece
    // is skipped and takes no device id. "voice,,data" thus gives device 0 voice and device 1
    // data. Pieces are not trimmed, so " voice" counts as a data line.
    while (start <= setting.size()) {
        auto comma = setting.find(',', start);
        auto kind = setting.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!kind.empty())
            devices.push_back(kind == "voice");
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return devices;
}

DWORD media_modes_of(bool voice)
{
    return voice ? LINEMEDIAMODE_INTERACTIVEVOICE : LINEMEDIAMODE_DATAMODEM;
}

std::u16string line_name(DWORD device_id, bool voice)
{
    return (voice ? u"Voice line " : u"Data line ")
        + std::u16string(1, static_cast<char16_t>(u'0' + device_id % 10));
}

// The first voice line the session has open, or null.
std::pair<const HLINE, OpenLine>* voice_line_of(Service& s, HLINEAPP app)
{
    // The setting is read afresh, so a line whose device has since left the list is passed over.
    // Map order makes the lowest handle win, and the pointer returned stays valid only while the
    // lock keeps the entry from being erased.
    auto devices = line_devices();
    for (auto& entry : s.lines) {
        if (entry.second.app == app && entry.second.device_id < devices.size()
            && devices[entry.second.device_id])
            return &entry;
    }
    return nullptr;
}

// states is a mask: a call matches when its state is one of the bits. The lowest matching handle
// wins; 0 means none.
HCALL find_call(Service& s, HLINE line, std::u16string_view number, DWORD states)
{
    for (auto& [handle, call] : s.calls) {
        if (call.line == line && call.number == number && (call.state & states))
            return handle;
    }
    return 0;
}

// Counts what it appends, so that the same number of messages can be posted. It refers to the
// session directly and must be used under the service lock.
class EventQueue {
public:
    EventQueue(Session& session, HLINE line, DWORD_PTR instance)
        : session(session)
        , line(line)
        , instance(instance)
    {
    }

    void line_event(DWORD message, DWORD_PTR param1, DWORD_PTR param3)
    {
        session.events.push_back({line, message, instance, param1, 0, param3, 0});
        ++added;
    }
    void call_event(HCALL call, DWORD message, DWORD_PTR param1, DWORD_PTR param2, HCALL forget = 0)
    {
        session.events.push_back({call, message, instance, param1, param2, 0, forget});
        ++added;
    }
    int count() const { return added; }

private:
    Session& session;
    HLINE line;
    DWORD_PTR instance;
    int added = 0;
};

// Records a new call whose first ring is already counted and queues four events: the new call, its
// offering state, the caller id and ring 1. The caller holds the lock.
HCALL offer_call(Service& s, EventQueue& queue, HLINE line, DWORD device_id, std::u16string_view number)
{
    HCALL handle = s.next_handle++;
    s.calls[handle]
        = {line, device_id, LINECALLSTATE_OFFERING, LINECALLORIGIN_INBOUND, 1, std::u16string(number)};
    queue.line_event(LINE_APPNEWCALL, 0, LINECALLPRIVILEGE_OWNER);
    queue.call_event(handle, LINE_CALLSTATE, LINECALLSTATE_OFFERING, 0);
    queue.call_event(handle, LINE_CALLINFO, LINECALLINFOSTATE_CALLERID, 0);
    queue.line_event(LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, 1);
    return handle;
}

// The state turns idle at once, so find_call no longer matches this call and the next one from the
// same number gets its own record. The record itself stays until the second event, which carries
// the handle in forget, has been delivered.
void end_call(Service& s, EventQueue& queue, HCALL handle, DWORD mode)
{
    s.calls[handle].state = LINECALLSTATE_IDLE;
    queue.call_event(handle, LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, mode);
    queue.call_event(handle, LINE_CALLSTATE, LINECALLSTATE_IDLE, 0, handle);
}

constexpr DWORD live_states = LINECALLSTATE_OFFERING | LINECALLSTATE_CONNECTED;

// Queues the events the network's change makes on the session's voice line; the number of
// events queued, 0 when the session has no voice line open or nothing happens.
int apply(Service& s, HLINEAPP app, Session& session, CallEvent event, std::u16string_view number)
{
    auto* line = voice_line_of(s, app);
    if (!line)
        return 0;
    EventQueue queue(session, line->first, line->second.instance);
    HCALL offered = find_call(s, line->first, number, LINECALLSTATE_OFFERING);
    HCALL live = find_call(s, line->first, number, live_states);
    switch (event) {
    // A repeated incoming for a call still offered is another ring: the second one reports 2.
    case CallEvent::incoming:
        if (offered)
            queue.line_event(LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING, ++s.calls[offered].rings);
        else
            offer_call(s, queue, line->first, line->second.device_id, number);
        break;
    case CallEvent::connected:
        // A call never offered is offered first, so the program sees a new call before its
        // connection: five events instead of one.
        if (!live)
            live = offer_call(s, queue, line->first, line->second.device_id, number);
        s.calls[live].state = LINECALLSTATE_CONNECTED;
        queue.call_event(live, LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 0);
        break;
    case CallEvent::hangup:
        if (live)
            end_call(s, queue, live, LINEDISCONNECTMODE_NORMAL);
        break;
    case CallEvent::missed:
        // Only an offered call can be missed; if there is none, even when the number is connected,
        // a new call is offered and ended at once, which queues six events.
        if (!offered)
            offered = offer_call(s, queue, line->first, line->second.device_id, number);
        end_call(s, queue, offered, LINEDISCONNECTMODE_NOANSWER);
        break;
    }
    return queue.count();
}

Session* session_of_window(Service& s, HWND window, HLINEAPP* app)
{
    for (auto& [handle, session] : s.sessions) {
        if (session.window == window) {
            *app = handle;
            return &session;
        }
    }
    return nullptr;
}

// Handles a change sent by drive_call: dwData is the event kind and the data block the caller's
// number in UTF-16 units. Returns 1 when the session has a voice line open, even if nothing was
// queued, and 0 otherwise.
LRESULT on_drive(HWND window, const COPYDATASTRUCT* data)
{
    if (!data || data->dwData > static_cast<ULONG_PTR>(CallEvent::missed) || data->cbData % 2 != 0)
        return 0;
    std::u16string number(data->cbData / 2, u'\0');
    if (data->cbData)
        std::memcpy(number.data(), data->lpData, data->cbData);
    if (number.size() > max_number_units)
        number.resize(max_number_units);
    int queued = 0;
    {
        auto& s = service();
        std::lock_guard guard(s.lock);
        HLINEAPP app = 0;
        Session* session = session_of_window(s, window, &app);
        if (!session)
            return 0;
        queued = apply(s, app, *session, static_cast<CallEvent>(data->dwData), number);
        // apply returns 0 both without a voice line and when nothing happens, so the line is
        // looked up again to tell them apart.
        if (!voice_line_of(s, app))
            return 0;
    }
    // One message for each event, posted rather than sent, so that the sender gets its answer
    // without waiting for the callbacks.
    for (int i = 0; i < queued; ++i)
        PostMessage(window, deliver_event, 0, 0);
    return 1;
}

void on_deliver(HWND window)
{
    Event event;
    LINECALLBACK callback = nullptr;
    {
        auto& s = service();
        std::lock_guard guard(s.lock);
        HLINEAPP app = 0;
        Session* session = session_of_window(s, window, &app);
        if (!session || session->events.empty())
            return;
        // Event and callback are copied out under the lock because the session may be erased once
        // it is released, even by the callback itself calling lineShutdown.
        event = session->events.front();
        session->events.pop_front();
        callback = session->callback;
    }
    // The lock is free here: the callback may call lineGetCallInfo or lineClose, which take this
    // non-recursive mutex themselves.
    callback(event.device, event.message, event.instance, event.param1, event.param2, event.param3);
    // Erased after the callback, so that a program told of the idle state can still read the
    // caller's number. If lineClose already removed the call, the erase does nothing.
    if (event.forget) {
        auto& s = service();
        std::lock_guard guard(s.lock);
        s.calls.erase(event.forget);
    }
}

LRESULT session_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
        return on_drive(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (message == deliver_event) {
        on_deliver(window);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

HWND make_session_window()
{
    WNDCLASS wc;
    wc.lpfnWndProc = &session_window_proc;
    wc.lpszClassName = session_window_class;
    RegisterClass(&wc); // already there for the process's second session
    return CreateWindowEx(
        0, session_window_class, u"Telephony", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

LONG lineInitializeEx(HLINEAPP* app, HINSTANCE, LINECALLBACK callback, LPCWSTR, DWORD* device_count,
    DWORD* api_version, LINEINITIALIZEEXPARAMS* parameters)
{
    if (!app || !callback || !device_count || !api_version || !parameters)
        return LINEERR_INVALPOINTER;
    if (parameters->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS)
        || parameters->dwOptions != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW)
        return LINEERR_INVALPARAM;
    if (*api_version < tapi_lowest_version)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (should_fail("lineInitializeEx"))
        return LINEERR_OPERATIONFAILED;
    // Made before the lock is taken; a change that reaches the window before its session is
    // recorded is answered with 0.
    HWND window = make_session_window();
    if (!window)
        return LINEERR_OPERATIONFAILED;
    auto& s = service();
    std::lock_guard guard(s.lock);
    HLINEAPP handle = s.next_handle++;
    s.sessions[handle] = {callback, window, {}};
    *app = handle;
    *device_count = static_cast<DWORD>(line_devices().size());
    *api_version = std::min(*api_version, tapi_highest_version);
    parameters->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
    return 0;
}

LONG lineShutdown(HLINEAPP app)
{
    HWND window = nullptr;
    {
        auto& s = service();
        std::lock_guard guard(s.lock);
        auto found = s.sessions.find(app);
        if (found == s.sessions.end())
            return LINEERR_INVALAPPHANDLE;
        window = found->second.window;
        s.sessions.erase(found);
        std::erase_if(s.lines, [&](const auto& entry) { return entry.second.app == app; });
        // Lines go first: a call is dropped when its line is no longer in the map.
        std::erase_if(s.calls, [&](const auto& entry) { return !s.lines.contains(entry.second.line); });
    }
    // Destroyed after the session is gone and the lock released, so that the window procedure can
    // take the lock and finds no session for late messages.
    DestroyWindow(window);
    return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device_id, DWORD low_version, DWORD high_version,
    DWORD* api_version, LINEEXTENSIONID* extension_id)
{
    if (!api_version || !extension_id)
        return LINEERR_INVALPOINTER;
    {
        auto& s = service();
        std::lock_guard guard(s.lock);
        if (!s.sessions.contains(app))
            return LINEERR_INVALAPPHANDLE;
    }
    if (device_id >= line_devices().size())
        return LINEERR_BADDEVICEID;
    // The two ranges must overlap; the result is the top of the overlap, the lower of the two
    // upper bounds.
    if (high_version < tapi_lowest_version || low_version > tapi_highest_version || low_version > high_version
        || should_fail("lineNegotiateAPIVersion"))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *api_version = std::min(high_version, tapi_highest_version);
    *extension_id = {};
    return 0;
}

// Fills the fixed part and, if the buffer has room, the line's name behind it. A buffer that holds
// only the fixed part still returns 0, with no name and with dwNeededSize telling the size to ask
// again with.
LONG lineGetDevCaps(HLINEAPP app, DWORD device_id, DWORD, DWORD, LINEDEVCAPS* caps)
{
    if (!caps)
        return LINEERR_INVALPOINTER;
    {
        auto& s = service();
        std::lock_guard guard(s.lock);
        if (!s.sessions.contains(app))
            return LINEERR_INVALAPPHANDLE;
    }
    auto devices = line_devices();
    if (device_id >= devices.size())
        return LINEERR_BADDEVICEID;
    if (caps->dwTotalSize < sizeof(LINEDEVCAPS) || should_fail("lineGetDevCaps"))
        return LINEERR_STRUCTURETOOSMALL;
    DWORD total = caps->dwTotalSize;
    std::u16string name = line_name(device_id, devices[device_id]);
    DWORD name_bytes = static_cast<DWORD>((name.size() + 1) * sizeof(char16_t));
    std::memset(reinterpret_cast<BYTE*>(caps) + 4, 0, sizeof(LINEDEVCAPS) - 4);
    caps->dwTotalSize = total;
    caps->dwNeededSize = sizeof(LINEDEVCAPS) + name_bytes;
    caps->dwUsedSize = sizeof(LINEDEVCAPS);
    caps->dwPermanentLineID = device_id;
    caps->dwNumAddresses = 1;
    caps->dwMediaModes = media_modes_of(devices[device_id]);
    caps->dwMaxNumActiveCalls = 1;
    caps->dwLineStates = LINEDEVSTATE_RINGING;
    if (total >= caps->dwNeededSize) {
        std::memcpy(reinterpret_cast<BYTE*>(caps) + sizeof(LINEDEVCAPS), name.c_str(), name_bytes);
        caps->dwLineNameSize = name_bytes;
        caps->dwLineNameOffset = sizeof(LINEDEVCAPS);
        caps->dwUsedSize = caps->dwNeededSize;
    }
    return 0;
}

LONG lineOpen(HLINEAPP app, DWORD device_id, HLINE* line, DWORD, DWORD, DWORD_PTR callback_instance,
    DWORD privileges, DWORD media_modes, const void*)
{
    if (!line)
        return LINEERR_INVALPOINTER;
    auto devices = line_devices();
    auto& s = service();
    std::lock_guard guard(s.lock);
    if (!s.sessions.contains(app))
        return LINEERR_INVALAPPHANDLE;
    if (device_id >= devices.size())
        return LINEERR_BADDEVICEID;
    if (privileges != LINECALLPRIVILEGE_NONE
        && (privileges & ~(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)))
        return LINEERR_INVALPRIVSELECT;
    // An owner must name media modes, and only ones the device has: asking for interactive voice
    // on a data line fails. Without the owner bit the modes are not checked.
    if ((privileges & LINECALLPRIVILEGE_OWNER)
        && (media_modes == 0 || (media_modes & ~media_modes_of(devices[device_id]))))
        return LINEERR_INVALMEDIAMODE;
    if (should_fail("lineOpen"))
        return LINEERR_OPERATIONFAILED;
    HLINE handle = s.next_handle++;
    s.lines[handle] = {app, device_id, callback_instance};
    *line = handle;
    return 0;
}

LONG lineClose(HLINE line)
{
    auto& s = service();
    std::lock_guard guard(s.lock);
    if (!s.lines.erase(line))
        return LINEERR_INVALLINEHANDLE;
    std::erase_if(s.calls, [&](const auto& entry) { return entry.second.line == line; });
    return 0;
}

LONG lineGetCallInfo(HCALL call, LINECALLINFO* info)
{
    if (!info)
        return LINEERR_INVALPOINTER;
    auto& s = service();
    std::lock_guard guard(s.lock);
    auto found = s.calls.find(call);
    if (found == s.calls.end())
        return LINEERR_INVALCALLHANDLE;
    if (info->dwTotalSize < sizeof(LINECALLINFO))
        return LINEERR_STRUCTURETOOSMALL;
    const Call& record = found->second;
    DWORD total = info->dwTotalSize;
    DWORD number_bytes = static_cast<DWORD>((record.number.size() + 1) * sizeof(char16_t));
    std::memset(reinterpret_cast<BYTE*>(info) + 4, 0, sizeof(LINECALLINFO) - 4);
    info->dwTotalSize = total;
    // With the failure switch on, the need is 1000 more than whatever size was given, so the
    // number is left out: a buffer of 1500 bytes is told 2500, and one of 2500 is told 3500.
    info->dwNeededSize = should_fail("lineGetCallInfo") ? total + 1000 : sizeof(LINECALLINFO) + number_bytes;
    info->dwUsedSize = sizeof(LINECALLINFO);
    info->hLine = record.line;
    info->dwLineDeviceID = record.device_id;
    info->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    info->dwCallID = call;
    info->dwCallStates = live_states | LINECALLSTATE_IDLE | LINECALLSTATE_DISCONNECTED;
    info->dwOrigin = record.origin;
    info->dwNumOwners = 1;
    info->dwCallerIDFlags = LINECALLERIDFLAG_ADDRESS;
    if (total >= info->dwNeededSize) {
        std::memcpy(
            reinterpret_cast<BYTE*>(info) + sizeof(LINECALLINFO), record.number.c_str(), number_bytes);
        info->dwCallerIDSize = number_bytes;
        info->dwCallerIDOffset = sizeof(LINECALLINFO);
        info->dwUsedSize = info->dwNeededSize;
    }
    return 0;
}

namespace {

BOOL collect_session_window(HWND window, LPARAM param)
{
    char16_t name[64] = {};
    if (GetClassName(window, name, 64) > 0 && std::u16string_view(name) == session_window_class)
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

} // namespace

int drive_call(CallEvent event, std::u16string_view number)
{
    std::vector<HWND> windows;
    EnumWindows(&collect_session_window, reinterpret_cast<LPARAM>(&windows));
    std::u16string text(number.substr(0, max_number_units));
    COPYDATASTRUCT data;
    data.dwData = static_cast<ULONG_PTR>(event);
    data.cbData = static_cast<DWORD>(text.size() * sizeof(char16_t));
    data.lpData = text.data();
    int reached = 0;
    // SendMessage returns only after the window has answered, so the local text and data stay
    // valid for the whole send. Sessions without an open voice line answer 0 and are not counted.
    for (HWND window : windows)
        reached += SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) == 1 ? 1 : 0;
    return reached;
}

} // namespace platform
