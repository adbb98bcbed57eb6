#pragma once

// Window classes, windows and their queries. A window belongs to the thread that created it;
// its procedure runs only on that thread. Top-level windows (those without WS_CHILD) are
// listed in the window table that every process of the device root shares, so the queries
// below also answer for windows of other processes.

#include "platform/ui/messages.h"

#include <string>

namespace platform {

struct HmenuTag;
using HMENU = HmenuTag*;
struct HcursorTag;
using HCURSOR = HcursorTag*;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 13;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
};

// WM_CREATE's lParam.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// Classes are per process; names compare without case. Fails with ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCWSTR class_name, HINSTANCE instance);

// WM_CREATE is sent inside the call; a procedure returning -1 makes it fail. A parent with
// WS_CHILD makes a child window; without WS_CHILD the parent is the owner. A new top-level
// window comes to the front of the z-order, hidden or not.
HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);

// Only the window's own thread may destroy it (ERROR_ACCESS_DENIED). Owned windows are
// destroyed first; then the window gets WM_DESTROY, loses the capture (WM_CAPTURECHANGED),
// its children are destroyed, and it gets WM_NCDESTROY. Its timers, paint state and posted
// messages go with it.
BOOL DestroyWindow(HWND hwnd);

// WM_CLOSE destroys the window, WM_PAINT validates it, WM_SETTEXT, WM_GETTEXT and
// WM_GETTEXTLENGTH set and read its text; the rest return 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command); // returns whether it was visible before
HWND GetParent(HWND hwnd); // the parent of a child, the owner of a top-level window
int GetClassName(HWND hwnd, LPWSTR buffer, int capacity);
int GetWindowText(HWND hwnd, LPWSTR buffer, int capacity);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCWSTR text);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Screen coordinates; a child's position is kept in its parent's client coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL IsIconic(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// Top-level windows of every live process of the root, front to back. The callback stops
// the walk by returning FALSE, and the call then returns FALSE too.
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);

// Class and title compared without case; a null argument matches any.
HWND FindWindow(LPCWSTR class_name, LPCWSTR title);

// The front visible top-level window. SetForegroundWindow(NULL) fails with
// ERROR_INVALID_WINDOW_HANDLE. Bringing a window of this process forward sends
// WM_ACTIVATE (WA_INACTIVE) to the window that was in front, if it is ours, and WM_ACTIVATE
// (WA_ACTIVE) to the new one.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetActiveWindow();

// The pen capture of this process. Taking or losing it sends WM_CAPTURECHANGED synchronously
// to the window that held it, with the new capture window (or null) in lParam; so does
// taking it again for the window that holds it. The display
// calls ReleaseCapture when capture is lost from outside (the window loses focus mid-press).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// The keyboard focus of this process: key and character input goes to the focused child of
// the window that takes input. Moving it sends WM_KILLFOCUS to the window that had it and
// WM_SETFOCUS to the new one; destroying the focused window leaves no focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// Painting. An invalid window receives WM_PAINT when its thread's queue holds nothing else;
// BeginPaint validates it. The device context comes from the provider: by default the
// window's GDI context (platform/gdi/screen_dc.h), whose drawing EndPaint puts on the screen;
// a provider of null functions gives a null context.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd); // sends WM_PAINT now when the window is invalid
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
// Children lie over their parent: after a window's paint its visible children paint again.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

struct PaintDcProvider {
    HDC (*acquire)(HWND hwnd) = nullptr;
    void (*release)(HWND hwnd, HDC dc) = nullptr;
};
void set_paint_dc_provider(PaintDcProvider provider);

} // namespace platform
