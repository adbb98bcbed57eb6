// The stand-in program: shows a window of the class and title that a stand-in description
// names, so that the device's other programs see it in the window table. It obeys WM_CLOSE
// or ignores it, as described. Usage: standin <description file> [parameters]

#include "platform/process/standin_description.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <cstdio>

using namespace platform;

namespace {

bool obeys_close = true;

LRESULT standin_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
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
