#include "daemon/gesture_hook.h"

#include "daemon/stroke_gestures.h"
#include "foundation/log.h"
#include "foundation/msg_queue_writer.h"
#include "foundation/queue_codes.h"
#include "platform/display/display_kit.h"
#include "platform/never_destroyed.h"
#include "platform/process/modules.h"

#include <algorithm>
#include <memory>

namespace wakeward {

using namespace platform;

namespace {

using SetHook = HHOOK (*)(int, HOOKPROC, EVENTMSG*);
using Unhook = BOOL (*)(int);
using NextHook = LRESULT (*)(HHOOK, int, WPARAM, LPARAM);

struct HookState {
    SetHook set_hook = nullptr;
    Unhook unhook = nullptr;
    NextHook next_hook = nullptr;
    HHOOK hook = nullptr;
    EVENTMSG record;
    std::unique_ptr<StrokeGestures> gestures;
};

HookState& state()
{
    static platform::NeverDestroyed<HookState> hook_state;
    return *hook_state;
}

void send_code(int code)
{
    // The writer lives for one code only; when the queue cannot be opened, the code is dropped.
    foundation::MsgQueueWriter writer(foundation::corvane_queue);
    if (writer.create_write_queue())
        writer.write_message(code);
}

std::int32_t low_word(UINT value)
{
    // The 16-bit cast keeps the sign: 0xFFFE becomes -2, not 65534.
    return static_cast<std::int16_t>(value & 0xFFFF);
}

std::int32_t high_word(UINT value)
{
    return static_cast<std::int16_t>(value >> 16);
}

} // namespace

GestureHook::GestureHook()
{
    HookState& hook = state();
    HMODULE coredll = LoadLibrary(u"coredll.dll"); // stays loaded for the life of the process
    if (coredll) {
        hook.set_hook = reinterpret_cast<SetHook>(GetProcAddress(coredll, u"QASetWindowsJournalHook"));
        hook.unhook = reinterpret_cast<Unhook>(GetProcAddress(coredll, u"QAUnhookWindowsJournalHook"));
        hook.next_hook = reinterpret_cast<NextHook>(GetProcAddress(coredll, u"CallNextHookEx"));
    }
    // All three or nothing: the procedure calls next_hook without a check, so no hook is installed
    // unless it was found.
    if (!hook.set_hook || !hook.unhook || !hook.next_hook) {
        foundation::get_log() << "GestureHook no journal hook\n";
        hook.set_hook = nullptr;
        return;
    }
    hook.gestures = std::make_unique<StrokeGestures>(std::max(Display::orientation(), 0));
    hook.hook = hook.set_hook(WH_JOURNALRECORD, &GestureHook::journal_proc, &hook.record);
    if (!hook.hook)
        foundation::get_log() << "GestureHook QASetWindowsJournalHook failed\n";
}

GestureHook::~GestureHook()
{
    HookState& hook = state();
    if (hook.hook)
        hook.unhook(WH_JOURNALRECORD);
    hook.hook = nullptr;
    hook.gestures.reset();
}

bool GestureHook::installed()
{
    return state().hook != nullptr;
}

LRESULT GestureHook::journal_proc(int code, WPARAM wParam, LPARAM lParam)
{
    HookState& hook = state();
    // Windows hooks must pass a negative code on without acting on it.
    if (code < 0 || !hook.gestures || lParam == 0)
        return hook.next_hook(hook.hook, code, wParam, lParam);
    const auto& event = *reinterpret_cast<const EVENTMSG*>(lParam);
    for (int send : hook.gestures->on_event(
             event.message, low_word(event.paramL), high_word(event.paramL), Display::orientation()))
        send_code(send);
    return hook.next_hook(hook.hook, code, wParam, lParam);
}

} // namespace wakeward
