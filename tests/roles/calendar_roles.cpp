#include "device/calendar_listener.h"
#include "platform/device_root.h"
#include "platform/pim/pim.h"
#include "platform/private_file.h"
#include "platform/ui/window.h"
#include "roles/roles.h"

#include <chrono>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

// Null while the window is being created, as the listener is made later; messages of that time
// skip the session.
device::CalendarSession* calendar_session = nullptr;
std::string heard;

// The main window's part: every message goes to the calendar session first.
LRESULT calendar_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= PIM_ITEM_CREATED_LOCAL && message <= PIM_ITEM_CHANGED_REMOTE)
        heard += " " + std::to_string(message);
    if (calendar_session)
        calendar_session->window_proc(message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

namespace test_roles {

int watch_calendar()
{
    WNDCLASS wc;
    wc.lpfnWndProc = calendar_window_proc;
    wc.lpszClassName = u"CalendarWatcher";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(
        0, u"CalendarWatcher", u"Calendar", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    device::CalendarListener listener(nullptr);
    calendar_session = &listener.store().session();
    if (!calendar_session->open(window))
        return 2;
    auto root = device_root();
    std::string written;
    write_private_file(root / "calendar_state", "ready count=0 messages=");
    // Reports what this program sees after every message until the test says it is done.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code error;
    while (!std::filesystem::exists(root / "calendar_done", error)) {
        if (std::chrono::steady_clock::now() > deadline)
            return 3;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::string state = "ready count=" + std::to_string(listener.upcoming_count()) + " messages=" + heard;
        if (state != written) {
            write_private_file(root / "calendar_state", state);
            written = state;
        }
        wait_for_message(20);
    }
    calendar_session = nullptr;
    return 0;
}

} // namespace test_roles
