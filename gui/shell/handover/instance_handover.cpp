/*
 * Finds a running instance of a program by its window class and sends it the command line. The
 * open bracket fills the per-process sender state, takes a mutex named like the window class and
 * enumerates the top-level windows. The callback reads that state, delivers the word and sets the
 * found flag, which the open bracket returns. On the receiving side received_word() turns the
 * message back into a word. The mutex handle stays in the state until the close bracket.
 */
#include "gui/shell/handover/instance_handover.h"

#include "foundation/log.h"
#include "platform/handles.h"
#include "platform/sync/wait.h"
#include "platform/ui/named_mutex.h"

#include <cstdint>

namespace gui {

namespace {

// The enumeration callback gets no context, so the sender keeps its state per process.
struct SenderState {
    std::u16string command_line;
    std::u16string application_name;
    std::u16string class_name;
    bool found = false;
    platform::HANDLE mutex = nullptr;
};

SenderState& sender()
{
    static SenderState state;
    return state;
}

std::uintptr_t handle_number(platform::HWND window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

void hand_over(platform::HWND window)
{
    SenderState& state = sender();
    foundation::get_log() << "Application::EnumProc window found hwnd=" << handle_number(window) << " 1\n";
    // Set before the send, so an instance that does not answer in time still counts as found.
    state.found = true;
    std::u16string word
        = state.command_line.empty() ? std::u16string(InstanceHandover::empty_word) : state.command_line;
    platform::COPYDATASTRUCT data;
    data.dwData = 0;
    // Counted in bytes and without a terminator: a word of 3 units travels as 6 bytes, and
    // received_word() divides by 2 again.
    data.cbData = static_cast<platform::DWORD>(word.size() * 2);
    data.lpData = word.data();
    // Cleared first, so that an old ERROR_TIMEOUT is not taken for the result of this send.
    platform::SetLastError(0);
    platform::SendMessage(window, platform::WM_COPYDATA, 0, reinterpret_cast<platform::LPARAM>(&data));
    // A receiver that hangs costs the starter the send's time-out, not its life.
    if (platform::GetLastError() == platform::ERROR_TIMEOUT)
        foundation::get_log() << "Application::EnumProc hand-over timed out\n";
    foundation::get_log() << "Application::EnumProc window found 2\n";
}

} // namespace

std::u16string InstanceHandover::class_name(const std::u16string& application_name)
{
    return u"FacettoClass_" + application_name;
}

bool InstanceHandover::show_running_instance_open_bracket(
    const std::u16string& command_line, const std::u16string& application_name)
{
    foundation::get_log() << "Application::show_running_instance_open_bracket cmd_line=" << command_line
                          << "\n";
    SenderState& state = sender();
    state.application_name = application_name;
    state.class_name = class_name(application_name);
    state.command_line = command_line;
    state.found = false;
    // Created unowned, so ownership comes only from the wait below. A handle kept from an earlier
    // call is used again.
    if (state.mutex == nullptr)
        state.mutex = platform::CreateMutex(nullptr, platform::FALSE, state.class_name.c_str());
    if (state.mutex == nullptr) {
        foundation::get_log() << "Application::show_running_instance_open_bracket mutex==0\n";
        return false;
    }
    // An instance stuck before its window exists must not keep every later starter waiting.
    if (platform::WaitForSingleObject(state.mutex, lock_wait_ms) == platform::WAIT_TIMEOUT)
        foundation::get_log() << "Application::show_running_instance_open_bracket wait timed out\n";
    platform::EnumWindows(enum_proc, 0);
    return state.found;
}

void InstanceHandover::show_running_instance_close_bracket()
{
    SenderState& state = sender();
    if (state.mutex == nullptr)
        return;
    platform::ReleaseMutex(state.mutex);
    platform::CloseHandle(state.mutex);
    state.mutex = nullptr;
}

bool InstanceHandover::holds_mutex()
{
    return sender().mutex != nullptr;
}

platform::BOOL InstanceHandover::enum_proc(platform::HWND window, platform::LPARAM)
{
    SenderState& state = sender();
    // Room for 38 units and the terminator. A longer class name arrives cut, so the wanted name is
    // cut to 38 as well; the prefix takes 13 of them, which leaves 25 for the application name.
    char16_t class_buffer[39] = {};
    platform::GetClassName(window, class_buffer, 39);
    std::u16string found_class = class_buffer;
    // Only an unowned main window counts. A message box is owned by the window it belongs to,
    // so the owner test must not keep the box from being found.
    if (found_class == state.class_name.substr(0, 38) && platform::GetParent(window) == nullptr) {
        hand_over(window);
        // FALSE ends the enumeration, so one window at most gets the word.
        return platform::FALSE;
    }
    // A dialog titled with the application name also counts as a running instance. It is only
    // brought to the front; no command line is sent to it.
    if (found_class == u"Dialog") {
        char16_t title[261] = {};
        platform::GetWindowText(window, title, 261);
        if (title == state.application_name) {
            foundation::get_log() << "Application::EnumProc window found 2\n";
            state.found = true;
            platform::SetForegroundWindow(window);
            return platform::FALSE;
        }
    }
    return platform::TRUE;
}

bool InstanceHandover::received_word(const platform::COPYDATASTRUCT& data, std::u16string& word)
{
    // hand_over() sends 0 here; with another number the word is left untouched.
    if (data.dwData != 0)
        return false;
    const auto* units = static_cast<const char16_t*>(data.lpData);
    word.assign(units == nullptr ? u"" : units, units == nullptr ? 0 : data.cbData / 2);
    if (word == empty_word)
        word.clear();
    return true;
}

} // namespace gui
