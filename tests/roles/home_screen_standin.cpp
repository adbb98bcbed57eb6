// Stands in for the home screen where the power daemon starts or wakes it: a window of the
// home screen's class that takes the first command word and the handed-over ones, logs them
// as the home screen does, shows or hides its lock state and reports it on the queue.

#include "foundation/log.h"
#include "foundation/msg_queue_writer.h"
#include "foundation/queue_codes.h"
#include "gui/shell/handover/instance_handover.h"
#include "platform/display/screen.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"
#include "roles/roles.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A press near the left edge released near the right edge slides the lock open.
constexpr int slide_start_most_x = 40;
constexpr int slide_end_least_x = 200;

struct StandinState {
    HWND window = nullptr;
    bool locked = false;
    int press_x = -1;
};

StandinState& standin()
{
    static StandinState state;
    return state;
}

void send_code(int code)
{
    foundation::MsgQueueWriter writer(foundation::corvane_queue);
    if (writer.create_write_queue())
        writer.write_message(code);
}

// The lock state shows as a dark screen, the home screen as a light one.
void show_state()
{
    std::vector<std::uint16_t> pixels(240 * 320, standin().locked ? 0x0010 : 0xFFFF);
    Screen::instance().present(pixels.data(), 240 * 2, 240, 320);
}

void set_locked(bool locked)
{
    if (standin().locked == locked)
        return;
    standin().locked = locked;
    foundation::get_log() << (locked ? "standin lock shown\n" : "standin lock hidden\n");
    show_state();
    send_code(locked ? foundation::MESSAGE_RUNLOCKDONE : foundation::MESSAGE_RUNLOCKEXIT);
}

void take_word(const std::u16string& word)
{
    foundation::get_log() << "on_other_instance_started1:" << word << "\n";
    if (word == u"lock")
        set_locked(true);
    else if (word == u"lockup")
        foundation::get_log() << "Starter lockup\n";
    else if (word == u"lockoff" && GetForegroundWindow() != standin().window)
        set_locked(false);
}

LRESULT standin_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        std::u16string word;
        if (gui::InstanceHandover::received_word(*reinterpret_cast<const COPYDATASTRUCT*>(lParam), word))
            take_word(word);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
        standin().press_x = static_cast<std::int16_t>(lParam & 0xFFFF);
        return 0;
    case WM_LBUTTONUP:
        if (standin().locked && standin().press_x >= 0 && standin().press_x <= slide_start_most_x
            && static_cast<std::int16_t>(lParam & 0xFFFF) >= slide_end_least_x)
            set_locked(false);
        standin().press_x = -1;
        return 0;
    case WM_CLOSE:
        foundation::get_log() << "standin closed\n";
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace test_roles {

int home_screen_standin(const char* first_word)
{
    std::u16string word = utf8_to_utf16(first_word ? first_word : "");
    foundation::get_log() << "WinMain " << word << "\n";
    if (gui::InstanceHandover::show_running_instance_open_bracket(word, u"Corvane"))
        return 0;
    if (word != u"run" && word != u"lock" && word != u"runsplash") {
        foundation::get_log() << "Please run links\n";
        gui::InstanceHandover::show_running_instance_close_bracket();
        return 0;
    }
    std::u16string class_name = gui::InstanceHandover::class_name(u"Corvane");
    WNDCLASS wc;
    wc.lpfnWndProc = standin_proc;
    wc.lpszClassName = class_name.c_str();
    RegisterClass(&wc);
    standin().window = CreateWindowEx(
        0, class_name.c_str(), u"Corvane", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(standin().window);
    Screen::instance().set_input_window(standin().window);
    show_state();
    gui::InstanceHandover::show_running_instance_close_bracket();
    if (word == u"lock")
        set_locked(true);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    return 0;
}

} // namespace test_roles
