#include "platform/shell/message_box.h"

#include "platform/device_root.h"
#include "platform/display/screen.h"
#include "platform/display/screen_geometry.h"
#include "platform/fail_switch.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr UINT button_mask = 0x000F;

// Where a box's text waits for the device tool: one file per open box, named after its
// window, in the root's host folder that CE paths never reach.
fs::path text_file(HWND window)
{
    return host_dir() / "dialogs" / std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

// Written beside and moved in, so the tool never reads half a text.
void record_text(HWND window, std::u16string_view text)
{
    fs::path path = text_file(window);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    fs::path temp = path;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << utf16_to_utf8(text);
    }
    fs::rename(temp, path, error);
}

std::u16string recorded_text(HWND window)
{
    std::ifstream in(text_file(window), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return utf8_to_utf16(text);
}

std::vector<DialogButton> buttons_of(UINT type)
{
    switch (type & button_mask) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{6, "Yes"}, {IDNO, "No"}};
    default:
        return {{IDOK, "OK"}};
    }
}

LRESULT dialog_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool register_dialog_class()
{
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = dialog_proc;
        wc.lpszClassName = dialog_class_name;
        return RegisterClass(&wc) != 0;
    }();
    return registered;
}

// Serves the thread's messages until the box is closed. A WM_QUIT closes it too and is
// posted again for the program's own loop.
void run_until_closed(HWND box)
{
    MSG msg;
    while (IsWindow(box)) {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            DestroyWindow(box);
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (got < 0)
            return;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

bool is_dialog(HWND window)
{
    char16_t name[16] = {};
    int length = GetClassName(window, name, 16);
    return std::u16string_view(name, length > 0 ? length : 0) == dialog_class_name;
}

BOOL collect_dialog(HWND window, LPARAM param)
{
    if (!is_dialog(window) || !IsWindowVisible(window))
        return TRUE;
    OpenDialog dialog;
    dialog.window = window;
    GetWindowThreadProcessId(window, &dialog.pid);
    char16_t caption[260] = {};
    int length = GetWindowText(window, caption, 260);
    dialog.caption.assign(caption, length > 0 ? length : 0);
    dialog.text = recorded_text(window);
    reinterpret_cast<std::vector<OpenDialog>*>(param)->push_back(std::move(dialog));
    return TRUE;
}

} // namespace

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    if (should_fail("MessageBox") || !register_dialog_class()) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    std::u16string_view body = text ? text : u"";
    std::u16string_view title = caption ? caption : u"Error";
    ScreenGeometry screen = current_screen_geometry();
    std::u16string title_text(title);
    // Shown only once its text is recorded and it is brought to the front: whoever finds the
    // box can read it at once, and finds it in front.
    HWND box = CreateWindowEx(0, dialog_class_name, title_text.c_str(), 0, 0, screen.height / 4, screen.width,
        screen.height / 2, owner, nullptr, nullptr, nullptr);
    if (!box)
        return 0;
    record_text(box, body);
    SetForegroundWindow(box);
    ShowWindow(box, SW_SHOW);
    auto buttons = buttons_of(type);
    int chosen = Screen::instance().show_message_box(utf16_to_utf8(title), utf16_to_utf8(body), buttons);
    if (chosen >= 0)
        DestroyWindow(box);
    else
        run_until_closed(box);
    std::error_code error;
    fs::remove(text_file(box), error);
    return chosen >= 0 ? chosen : buttons.back().id;
}

std::vector<OpenDialog> open_dialogs()
{
    std::vector<OpenDialog> dialogs;
    EnumWindows(collect_dialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

bool dismiss_dialog(HWND window)
{
    if (!is_dialog(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return PostMessage(window, WM_CLOSE, 0, 0) != FALSE;
}

} // namespace platform
