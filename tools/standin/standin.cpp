// The stand-in program: shows a window of the class and title that a stand-in description
// names, so that the device's other programs see it in the window table. It obeys WM_CLOSE
// or ignores it, as described. A window of the Bluetooth tray's class answers the tray's
// status message from the radio's host state. Usage: standin <description file> [parameters]

#include "platform/process/standin_description.h"
#include "platform/state/bluetooth.h"
#include "platform/ui/messages.h"
#include "platform/ui/registered_messages.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"

#include <cstdio>

using namespace platform;

namespace {

bool obeys_close = true;
// The registered status message while this stand-in plays the Bluetooth tray, else 0.
UINT tray_status_message = 0;

LRESULT standin_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (tray_status_message != 0 && message == tray_status_message)
        return bluetooth_tray_status();
    switch (message) {
    case WM_CLOSE:
        if (obeys_close)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: standin <description file> [parameters]\n");
        return 2;
    }
    auto description = read_standin_description(argv[1]);
    if (!description) {
        std::fprintf(stderr, "standin: %s is not a stand-in description\n", argv[1]);
        return 2;
    }
    obeys_close = description->obeys_close;
    if (fold_case(description->window_class) == fold_case(bluetooth_tray_class))
        tray_status_message = RegisterWindowMessage(bluetooth_status_message);
    WNDCLASS wc;
    wc.lpfnWndProc = standin_proc;
    wc.lpszClassName = description->window_class.c_str();
    if (!RegisterClass(&wc))
        return 1;
    HWND window = CreateWindowEx(0, wc.lpszClassName, description->title.c_str(), WS_VISIBLE, 0, 0,
        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    return static_cast<int>(msg.wParam);
}
