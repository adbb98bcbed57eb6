/*
 * Hands each message unchanged to DefWindowProc and returns its result, keeping no state.
 */
#include "platform/ui/sip_preference_control.h"

#include "platform/ui/window.h"

namespace platform::ui {

LRESULT sip_preference_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace platform::ui
