#pragma once

// The journal-record hook of the system input path. A process that sets the hook listens on
// a socket of its own in the runtime directory; the process that shows the screen forwards
// every stylus event to each listener of our uid before it handles the event itself, and the
// listener's journal procedure is called on a thread of its own, the system input path. The
// hook only watches: input goes on to the window whatever the procedure returns.
//
// The three entry points are exports of the simulated "coredll" module, looked up by name.

#include "platform/types.h"

namespace platform {

struct HhookTag;
using HHOOK = HhookTag*;

inline constexpr int WH_JOURNALRECORD = 0;
inline constexpr int HC_ACTION = 0;

struct EVENTMSG {
    UINT message = 0;
    // x in the low 16 bits and y in the high 16 bits, both signed, for the stylus.
    UINT paramL = 0;
    UINT paramH = 0;
    DWORD time = 0;
    HWND hwnd = nullptr;
};

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// One hook per process: a second call replaces the first. The record is filled in before
// each call of the procedure, whose lParam points at it. Null for a type other than
// WH_JOURNALRECORD, a null procedure or record, or a socket that cannot be made.
HHOOK QASetWindowsJournalHook(int type, HOOKPROC proc, EVENTMSG* record);
// Stops listening; returns when no call of the procedure runs any more.
BOOL QAUnhookWindowsJournalHook(int type);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// The display's side: hands one stylus event (0x200, 0x201 or 0x202) to every listener. A
// listener that cannot take it at once misses it; the display never waits for one.
void forward_to_journal_hooks(UINT message, int x, int y);

} // namespace platform
