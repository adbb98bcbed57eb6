#pragma once

// "Edit", the system's text-entry control, which exists in every process without
// registration.
//
// An edit keeps its text as its window text. It takes characters (WM_CHAR: Backspace, and in
// a multi-line control Enter as CR LF) and keys (Delete, Left, Right, Home, End), a selection
// (EM_SETSEL, the caret at its end), a font (WM_SETFONT), and tells its parent of every change
// of its text with WM_COMMAND (EN_CHANGE); a single-line control also after WM_SETTEXT. A
// single-line control scrolls sideways to keep the caret in view; a multi-line one wraps its
// lines at blanks and scrolls down to the caret. Before it paints it asks its parent for its
// colours and background brush with WM_CTLCOLOREDIT. Creating one fails while the switch
// "Edit" is on.

#include "platform/ui/messages.h"

namespace platform {

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;

inline constexpr WORD EN_CHANGE = 0x0300;

// The room between the control's border and its text, in pixels.
inline constexpr int edit_margin = 1;

namespace ui {

// The procedure of the "Edit" class.
LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ui

} // namespace platform
