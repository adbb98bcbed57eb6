#pragma once

// Message boxes. With the SDL display they are real dialogs; headless, a box is a visible
// top-level window of class "Dialog" titled with the caption, listed in the window table
// until a test or the device tool closes it (WM_CLOSE, which may come from another process).
// In both cases the box stands in the window table while it is open, so that a starting
// instance finds it as it would on the device.

#include "platform/types.h"

#include <string>
#include <vector>

namespace platform {

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONERROR = 0x0010;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDNO = 7;

inline constexpr char16_t dialog_class_name[] = u"Dialog";

// Returns when the box is closed: IDOK for an OK box, else IDCANCEL (IDNO for yes/no).
// A WM_QUIT that arrives meanwhile closes the box and is posted again, so the program still
// ends. Fails with 0 when the box cannot be made (switch "MessageBox").
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

struct OpenDialog {
    HWND window = nullptr;
    DWORD pid = 0;
    std::u16string caption;
    std::u16string text; // empty when the box's process did not record it
};

// Every open box of every process of the root, front to back.
std::vector<OpenDialog> open_dialogs();

// Closes a box (of any process of the root) as its close button would.
bool dismiss_dialog(HWND window);

} // namespace platform
