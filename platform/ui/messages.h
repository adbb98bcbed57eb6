#pragma once

// Window messages and the per-thread message queue: posting, sending, reading, timers and
// the quit message. Every thread that reads messages has its own queue; PostMessage works
// from any thread and keeps order; SendMessage to a window of the calling thread is a direct
// call of its window procedure.

#include "platform/types.h"

namespace platform {

using UINT_PTR = std::uintptr_t;
using ATOM = WORD;
using ULONG_PTR = std::uintptr_t;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0; // milliseconds of the tick count when the message was posted
    POINT pt;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
// The wParam of WM_SETTINGCHANGE when the screen's size or orientation changed.
inline constexpr WPARAM SETTINGCHANGE_RESET = 0x3002;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE's low word of wParam.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;

// WM_HOTKEY's modifier bit, in the low word of lParam, for a key's release.
inline constexpr WORD MOD_KEYUP = 0x1000;

// PeekMessage's removal flag.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// A WM_COPYDATA payload. Across processes the bytes are copied to the receiver, which sees
// them for the duration of its window procedure only. Payloads above max_copy_data_bytes are
// refused.
struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    void* lpData = nullptr;
};
inline constexpr DWORD max_copy_data_bytes = 64 * 1024;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

inline constexpr WORD LOWORD(std::uintptr_t value)
{
    return static_cast<WORD>(value & 0xFFFF);
}
inline constexpr WORD HIWORD(std::uintptr_t value)
{
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(WORD low, WORD high)
{
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
inline constexpr LPARAM MAKELPARAM(WORD low, WORD high)
{
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// Posts to the queue of the window's thread; a null window posts a thread message to the
// calling thread. A window of another process of the root takes WM_CLOSE and messages from
// WM_USER to 0xBFFF and registered messages (whose parameters carry no pointers); the call
// does not wait.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// As PostMessage, with the time stamp the caller gives: the display backend posts input with
// the time the event happened.
BOOL post_message_at(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time);

// WM_QUIT posted this way is an ordinary posted message, taken in its turn.
BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wParam, LPARAM lParam);
// Raises the calling thread's quit flag. GetMessage and PeekMessage report it as WM_QUIT only
// when no posted message that passes their filters is waiting, even one posted after it.
void PostQuitMessage(int exit_code);

// Same thread: a direct call. Another thread of this process: queued to that thread, which
// runs it the next time it reads messages; the caller waits. Another process: WM_COPYDATA
// and the messages PostMessage allows travel through the window table and the caller waits,
// at most cross_process_send_timeout_ms, for the receiver's window procedure to return
// (0 and ERROR_TIMEOUT otherwise).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr DWORD cross_process_send_timeout_ms = 5000;

// Filters: a null window takes messages of every window of the thread and thread messages;
// (HWND)-1 only thread messages. min = max = 0 takes every message. WM_QUIT matches every
// filter. Messages sent from other threads and processes are run inside both calls. Order:
// posted messages in order, then the quit flag, then WM_PAINT, then WM_TIMER (one per due
// timer). Messages posted to a window are dropped when it is destroyed.
// GetMessage gives 0 for WM_QUIT, and -1 with ERROR_INVALID_WINDOW_HANDLE for a filter on a
// window that does not exist.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// Waits until a message may be waiting in the calling thread's queue, at most timeout ms.
// True when woken by a message (or a due timer).
bool wait_for_message(DWORD timeout);

// One timer per (window, id); setting it again restarts it. WM_TIMER carries the id in
// wParam and the callback, if any, in lParam; DispatchMessage calls the callback. Periods
// below USER_TIMER_MINIMUM ms are raised to it.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// The message time: the host's monotonic milliseconds, wrapping at 32 bits: the tick count
// while no test offsets or freezes it. It is read on every post, so it cannot afford the tick
// count's look at the host settings.
DWORD message_clock();

} // namespace platform
