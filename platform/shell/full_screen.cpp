/*
 * Keeps one process-wide record of the three shell parts and of the window that last set them,
 * guarded by a mutex. A call is checked in full before the record is touched, so a failed one
 * changes nothing; readers get a copy.
 */
#include "platform/shell/full_screen.h"

#include "platform/fail_switch.h"
#include "platform/ui/window.h"

#include <mutex>

namespace platform {

namespace {

std::mutex chrome_lock;
ShellChrome chrome;

bool contradicts(DWORD state, DWORD show, DWORD hide)
{
    return (state & show) && (state & hide);
}

// With neither bit set the part keeps its earlier value: state 0x0002 hides the task bar and
// leaves the button and icon alone.
void apply(bool& shown, DWORD state, DWORD show, DWORD hide)
{
    if (state & show)
        shown = true;
    if (state & hide)
        shown = false;
}

} // namespace

BOOL SHFullScreen(HWND window, DWORD state)
{
    if (!IsWindow(window) || contradicts(state, SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR)
        || contradicts(state, SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON)
        || contradicts(state, SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (should_fail("SHFullScreen")) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    std::lock_guard guard(chrome_lock);
    chrome.window = window;
    apply(chrome.task_bar_shown, state, SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR);
    apply(chrome.sip_button_shown, state, SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON);
    apply(chrome.start_icon_shown, state, SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON);
    return TRUE;
}

ShellChrome shell_chrome()
{
    std::lock_guard guard(chrome_lock);
    return chrome;
}

} // namespace platform
