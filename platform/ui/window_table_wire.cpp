/*
 * Packs a window message into the fixed header that travels between processes, and decides which
 * messages may make the trip. Handles cross as plain integers, which window_of turns back into a
 * handle.
 */
#include "platform/ui/window_table_wire.h"

#include "platform/ui/registered_messages.h"

namespace platform::ui {

namespace {

constexpr UINT last_app_message = 0xBFFF;

} // namespace

RequestHeader header_for(Request kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RequestHeader header;
    header.kind = static_cast<std::uint32_t>(kind);
    header.message = message;
    header.hwnd = reinterpret_cast<std::uintptr_t>(hwnd);
    header.wparam = wParam;
    header.lparam = lParam;
    return header;
}

HWND window_of(const RequestHeader& header)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(header.hwnd));
}

// The range from WM_USER stops short of activate_request: 0x7FEF crosses and 0x7FF0 does not, so
// an ordinary post or send cannot pass for an activation, which has a request kind of its own.
bool may_cross_processes(UINT message, LPARAM lParam)
{
    // The application range (WM_APP to 0xBFFF) carries, among others, the PIM store's change
    // messages to a program's main window.
    return message == WM_CLOSE || (message == WM_SETTINGCHANGE && lParam == 0)
        || (message >= WM_USER && message < activate_request)
        || (message >= WM_APP && message <= last_app_message)
        || (message >= first_registered_message && message <= last_registered_message);
}

bool is_activate_request(UINT message)
{
    return message == activate_request;
}

} // namespace platform::ui
