/*
 * Keeps the windows and window classes of this process in the shared registry, and answers calls
 * by handle from there or, for windows of other processes, from the window table. A call first
 * looks the handle up with find_local. Queries and SetForegroundWindow may then turn to the table,
 * while most calls that change a window refuse a handle that is not found. Registry fields are
 * read and changed under its lock, but window procedures are called after the lock is released,
 * because they may call back into these functions. Changes to a top-level window that others can
 * see end with publish_windows. Paint state lives in the queue of the thread that created the
 * window.
 */
#include "platform/ui/window.h"

#include "platform/gdi/screen_dc.h"
#include "platform/ui/system_classes.h"
#include "platform/ui/window_registry.h"
#include "platform/ui/window_table_client.h"
#include "platform/ui/window_table_requests.h"
#include "platform/ui/window_table_server.h"
#include "platform/utf16.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace platform {

namespace ui {

namespace {

// The process id fills the upper 32 bits and the serial, shifted left by two, the lower ones:
// process 1000 with serial 3 gives 0x000003E80000000C. The two lowest bits are zero, and the
// process part stays intact while serials are below 2^30.
HWND make_hwnd(std::uintptr_t serial)
{
    auto value = (static_cast<std::uintptr_t>(getpid()) << 32) | (serial << 2);
    return reinterpret_cast<HWND>(value);
}

std::u16string_view text_or_empty(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Returns the number of characters copied, without the terminating zero. Text that does not fit is
// cut: "window" with capacity 5 stores "wind" and a zero, and returns 4. A null buffer or a
// capacity of zero or less writes nothing and returns 0.
int copy_text(std::u16string_view text, LPWSTR buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    int length = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = 0;
    return length;
}

// Returns false so that a BOOL function can set the error and fail in one statement; functions
// returning a handle or a length call it and then return their own null or 0.
bool set_invalid_handle()
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

enum class Related { owned, children };

// Destroys the child windows of a window, or the top-level windows it owns.
void destroy_related(HWND hwnd, Related related)
{
    // The handles are gathered first and destroyed after the lock is released: DestroyWindow takes
    // the same lock and erases from the map this loop walks.
    std::vector<HWND> found;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        for (auto& [value, window] : r.windows)
            if (window->parent == hwnd && window->is_child() == (related == Related::children))
                found.push_back(window->hwnd);
    }
    for (HWND window : found)
        DestroyWindow(window);
}

// Moves the window's rectangle to the origin and keeps its size: (100, 50, 400, 250) becomes (0,
// 0, 300, 200). No border or title bar is subtracted.
RECT client_rect(const Window& window)
{
    RECT rect = window.read([](const WindowState& state) { return state.rect; });
    return RECT {0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

// The front window first; ties cannot happen, stamps are unique.
void sort_front_to_back(std::vector<TableEntry>& entries)
{
    std::sort(entries.begin(), entries.end(),
        [](const TableEntry& a, const TableEntry& b) { return a.stamp > b.stamp; });
}

// The top-left corner of a window's client area on the screen.
POINT screen_origin(HWND hwnd)
{
    POINT origin {0, 0};
    // Adds up positions from the window through its parents and stops after the first top-level
    // window, whose parent is only its owner and does not shift it. A child at (10, 20) in a
    // window at (100, 50) gives (110, 70). An unknown handle gives (0, 0).
    for (auto window = find_local(hwnd); window;
         window = window->is_child() ? find_local(window->parent) : nullptr) {
        RECT rect = window->read([](const WindowState& state) { return state.rect; });
        origin.x += rect.left;
        origin.y += rect.top;
    }
    return origin;
}

// Hands back copied handles, so EndPaint can send messages to the children without holding the
// registry lock.
std::vector<HWND> visible_children(HWND hwnd)
{
    std::vector<HWND> found;
    auto& r = registry();
    std::lock_guard guard(r.lock);
    for (auto& [value, window] : r.windows)
        if (window->parent == hwnd && window->is_child()
            && window->read([](const WindowState& state) { return state.visible; }))
            found.push_back(window->hwnd);
    return found;
}

// Once per process, before its first window.
void register_system_classes()
{
    static std::once_flag once;
    // A name the program registered earlier keeps its own procedure, since RegisterClass refuses
    // the duplicate and the result is not looked at here.
    std::call_once(once, [] {
        for (const SystemClass& system : system_classes()) {
            WNDCLASS window_class;
            window_class.lpfnWndProc = system.proc;
            window_class.lpszClassName = system.name;
            RegisterClass(&window_class);
        }
    });
}

// Joins the table's entries with entries made afresh from this process's windows, then sorts them
// together, so that one order covers all processes. The result is a copy, and a window in it may
// be gone by the time a caller uses it.
std::vector<TableEntry> all_top_level()
{
    std::vector<TableEntry> entries = foreign_windows();
    for (auto& window : local_top_level_windows())
        entries.push_back(entry_of(*window));
    sort_front_to_back(entries);
    return entries;
}

} // namespace

} // namespace ui

using namespace ui;

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& r = registry();
    std::lock_guard guard(r.lock);
    // The folded name is only the lookup key; the class keeps the spelling it was given, which
    // GetClassName returns.
    auto key = fold_case(wc->lpszClassName);
    if (r.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto window_class = std::make_shared<WindowClass>();
    window_class->name = wc->lpszClassName;
    window_class->style = wc->style;
    window_class->proc = wc->lpfnWndProc;
    window_class->instance = wc->hInstance;
    r.classes.emplace(key, window_class);
    // The size already counts the new class, so the first one registered gets 0xC001 and success
    // is never reported as 0.
    return static_cast<ATOM>(0xC000 + r.classes.size());
}

// Removes only the map's reference. Windows already created share ownership of their class and
// keep working, while CreateWindowEx no longer finds the name.
BOOL UnregisterClass(LPCWSTR class_name, HINSTANCE)
{
    auto& r = registry();
    std::lock_guard guard(r.lock);
    if (!class_name || r.classes.erase(fold_case(class_name)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowEx(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    // Must come before the registry lock is taken below, because RegisterClass takes that lock
    // itself.
    register_system_classes();
    auto window = std::make_shared<Window>();
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        auto found = class_name ? r.classes.find(fold_case(class_name)) : r.classes.end();
        if (found == r.classes.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (parent && !r.windows.count(reinterpret_cast<std::uintptr_t>(parent))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        window->hwnd = make_hwnd(r.next_serial++);
        window->window_class = found->second;
        window->parent = parent;
        window->style = style;
        // Ties the window to the calling thread: DestroyWindow compares against this queue's
        // thread, and paint requests go to it.
        window->queue = current_queue();
        window->change([&](WindowState& state) {
            state.title = text_or_empty(title);
            state.visible = (style & WS_VISIBLE) != 0;
            // Default positions and sizes each become 0 on their own: a default x with width 300
            // gives left 0 and right 300. The CREATESTRUCT below still carries the arguments as
            // the caller passed them, CW_USEDEFAULT included.
            int left = x == CW_USEDEFAULT ? 0 : x;
            int top = y == CW_USEDEFAULT ? 0 : y;
            state.rect = RECT {left, top, left + (width == CW_USEDEFAULT ? 0 : width),
                top + (height == CW_USEDEFAULT ? 0 : height)};
            // A new top-level window goes on top of the others, shown or not.
            if (!window->is_child())
                state.stamp = activation_stamp();
        });
        // The window is entered before WM_CREATE is sent, so its procedure can already use the
        // handle with the other functions. The lock ends with this block for the same reason.
        r.windows.emplace(reinterpret_cast<std::uintptr_t>(window->hwnd), window);
    }
    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = title;
    create.lpszClass = class_name;
    create.dwExStyle = ex_style;
    if (call_window_proc(window->hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        // The failed window goes through the full destruction, so its procedure also gets
        // WM_DESTROY and WM_NCDESTROY. The error is set afterwards, since calls made during the
        // destruction may set another one.
        DestroyWindow(window->hwnd);
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    if (!window->is_child())
        publish_windows();
    return window->hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto window = find_local(hwnd);
    if (!window) {
        // A live window of another process is reported as access denied, and a handle that names
        // no window as invalid.
        if (hwnd && !is_local(hwnd) && foreign_window(hwnd)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return set_invalid_handle();
    }
    // Only the thread that runs a window's procedure may end it.
    if (window->queue->thread_id() != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A procedure that destroys its window again while it is being destroyed is refused.
    if (window->destroying.exchange(true))
        return set_invalid_handle();
    // The window stays in the registry from here until after WM_NCDESTROY, so its procedure can
    // still query it while its owned windows and children go.
    destroy_related(hwnd, Related::owned);
    call_window_proc(hwnd, WM_DESTROY, 0, 0);
    // Done while the window can still be found, so that it receives WM_CAPTURECHANGED.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        // The focus is cleared without a WM_KILLFOCUS; the window learns of its end from the
        // destroy messages alone.
        if (r.focus == hwnd)
            r.focus = nullptr;
    }
    destroy_related(hwnd, Related::children);
    call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        r.windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
    }
    // Comes after the erase: from then on InvalidateRect no longer finds the window and cannot
    // mark it for painting again. The local shared pointer keeps the object alive for these last
    // steps.
    window->queue->forget_window(hwnd);
    if (!window->is_child())
        publish_windows();
    return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        return SetWindowText(hwnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowText(hwnd, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength(hwnd);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        // Without this a window whose procedure does not paint would stay invalid, and its queue
        // would go on offering WM_PAINT.
        ValidateRect(hwnd, nullptr);
        return 0;
    default:
        return 0;
    }
}

BOOL IsWindow(HWND hwnd)
{
    // A handle made by this process is settled by the registry alone, so a destroyed window of
    // ours is never looked for in the table.
    if (is_local(hwnd))
        return find_local(hwnd) != nullptr;
    return hwnd && foreign_window(hwnd).has_value();
}

BOOL IsWindowVisible(HWND hwnd)
{
    if (auto window = find_local(hwnd))
        return window->read([](const WindowState& state) { return state.visible; });
    auto entry = is_local(hwnd) ? std::nullopt : foreign_window(hwnd);
    return entry && entry->visible;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    auto window = find_local(hwnd);
    if (!window)
        return set_invalid_handle();
    // Minimising leaves the visible flag as it was, so IsWindowVisible still answers TRUE for a
    // minimised window that was shown. Commands other than SW_HIDE and SW_MINIMIZE all show the
    // window and clear the minimised flag.
    bool was_visible = window->change([command](WindowState& state) {
        bool was = state.visible;
        switch (command) {
        case SW_HIDE:
            state.visible = false;
            break;
        case SW_MINIMIZE:
            // A minimised window goes behind every other window.
            state.minimized = true;
            state.stamp = 0;
            break;
        default:
            state.visible = true;
            state.minimized = false;
            break;
        }
        return was;
    });
    if (!window->is_child())
        publish_windows();
    return was_visible;
}

BOOL IsIconic(HWND hwnd)
{
    auto window = find_local(hwnd);
    return window && window->read([](const WindowState& state) { return state.minimized; });
}

// Returns whether the window was disabled before the call, not whether the call succeeded; an
// unknown window also gives FALSE, with no error set.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto window = find_local(hwnd);
    if (!window)
        return FALSE;
    return window->change([enable](WindowState& state) {
        bool was_disabled = !state.enabled;
        state.enabled = enable != FALSE;
        return was_disabled;
    });
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto window = find_local(hwnd);
    return window && window->read([](const WindowState& state) { return state.enabled; });
}

// Null can mean a top-level window without an owner as well as a failed lookup.
HWND GetParent(HWND hwnd)
{
    if (auto window = find_local(hwnd))
        return window->parent;
    if (is_local(hwnd)) {
        set_invalid_handle();
        return nullptr;
    }
    auto entry = hwnd ? foreign_window(hwnd) : std::nullopt;
    return entry ? entry->parent : nullptr;
}

int GetClassName(HWND hwnd, LPWSTR buffer, int capacity)
{
    if (auto window = find_local(hwnd))
        return copy_text(window->window_class->name, buffer, capacity);
    auto entry = (hwnd && !is_local(hwnd)) ? foreign_window(hwnd) : std::nullopt;
    if (!entry) {
        set_invalid_handle();
        return 0;
    }
    return copy_text(entry->class_name, buffer, capacity);
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int capacity)
{
    if (auto window = find_local(hwnd))
        return window->read(
            [&](const WindowState& state) { return copy_text(state.title, buffer, capacity); });
    auto entry = (hwnd && !is_local(hwnd)) ? foreign_window(hwnd) : std::nullopt;
    if (!entry) {
        set_invalid_handle();
        // Leaves an empty string in the caller's buffer on failure, so that it does not read old
        // contents.
        copy_text({}, buffer, capacity);
        return 0;
    }
    return copy_text(entry->title, buffer, capacity);
}

// The terminating zero is not counted: a buffer for GetWindowText needs one character more than
// this.
int GetWindowTextLength(HWND hwnd)
{
    if (auto window = find_local(hwnd))
        return window->read([](const WindowState& state) { return static_cast<int>(state.title.size()); });
    auto entry = (hwnd && !is_local(hwnd)) ? foreign_window(hwnd) : std::nullopt;
    if (!entry) {
        set_invalid_handle();
        return 0;
    }
    return static_cast<int>(entry->title.size());
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    auto window = find_local(hwnd);
    if (!window)
        return set_invalid_handle();
    window->change([text](WindowState& state) { state.title = text_or_empty(text); });
    if (!window->is_child())
        publish_windows();
    return TRUE;
}

// On failure it returns 0 and leaves process_id untouched.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id)
{
    if (auto window = find_local(hwnd)) {
        if (process_id)
            *process_id = static_cast<DWORD>(getpid());
        return window->queue->thread_id();
    }
    auto entry = (hwnd && !is_local(hwnd)) ? foreign_window(hwnd) : std::nullopt;
    if (!entry) {
        set_invalid_handle();
        return 0;
    }
    if (process_id)
        *process_id = entry->pid;
    return entry->thread_id;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    auto window = find_local(hwnd);
    if (!window)
        return set_invalid_handle();
    bool resized = window->change([&](WindowState& state) {
        bool changed
            = (state.rect.right - state.rect.left) != width || (state.rect.bottom - state.rect.top) != height;
        state.rect = RECT {x, y, x + width, y + height};
        return changed;
    });
    // Sent after the new rectangle is stored, so the procedure already sees the new size when it
    // asks. A move that keeps the size sends nothing: 100 by 50 going from (0, 0) to (10, 10) only
    // changes position. The width is in the low word of lParam and the height in the high word.
    if (resized)
        SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    if (repaint)
        InvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    auto window = find_local(hwnd);
    if (!window || !rect)
        return set_invalid_handle();
    *rect = window->read([](const WindowState& state) { return state.rect; });
    if (window->is_child()) {
        // The stored rectangle is relative to the parent, so the parent's origin is added, not the
        // window's own, which would count its position twice.
        POINT origin = screen_origin(window->parent);
        *rect = RECT {
            rect->left + origin.x, rect->top + origin.y, rect->right + origin.x, rect->bottom + origin.y};
    }
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    if (!find_local(hwnd) || !point)
        return set_invalid_handle();
    // With the client area's corner at (110, 70), the screen point (115, 75) becomes (5, 5);
    // ClientToScreen adds the same origin back.
    POINT origin = screen_origin(hwnd);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    if (!find_local(hwnd) || !point)
        return set_invalid_handle();
    POINT origin = screen_origin(hwnd);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    auto window = find_local(hwnd);
    if (!window || !rect)
        return set_invalid_handle();
    *rect = client_rect(*window);
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param)
{
    if (!callback)
        return FALSE;
    // Walks a copy of the list, so the callback may create or destroy windows without disturbing
    // the walk.
    for (const auto& entry : all_top_level())
        if (!callback(entry.hwnd, param))
            return FALSE;
    return TRUE;
}

// When several windows match, the front one is returned; hidden and minimised windows are searched
// too.
HWND FindWindow(LPCWSTR class_name, LPCWSTR title)
{
    for (const auto& entry : all_top_level()) {
        if (class_name && !equal_ignoring_case(class_name, entry.class_name))
            continue;
        if (title && !equal_ignoring_case(title, entry.title))
            continue;
        return entry.hwnd;
    }
    return nullptr;
}

HWND GetForegroundWindow()
{
    // The list is sorted front first, so the first entry that qualifies is the answer. Stamp 0
    // marks a minimised window, which is passed over even while its visible flag is set.
    for (const auto& entry : all_top_level())
        if (entry.visible && entry.stamp != 0)
            return entry.hwnd;
    return nullptr;
}

// Gives null when the front window belongs to another process.
HWND GetActiveWindow()
{
    HWND front = GetForegroundWindow();
    return is_local(front) ? front : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!hwnd)
        return set_invalid_handle();
    if (!is_local(hwnd))
        return foreign_activate(hwnd);
    auto window = find_local(hwnd);
    if (!window)
        return set_invalid_handle();
    // Read before the new stamp is given; afterwards the window itself could be in front, and the
    // one losing its place would be unknown. If the window was in front already, its stamp is
    // still renewed but no WM_ACTIVATE is sent.
    HWND previous = GetForegroundWindow();
    window->change([](WindowState& state) { state.stamp = activation_stamp(); });
    publish_windows();
    if (previous == hwnd)
        return TRUE;
    if (is_local(previous))
        SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    HWND previous = nullptr;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        // The new holder is stored before the old one is told, so GetCapture called while handling
        // WM_CAPTURECHANGED already gives the new window. The message goes out after the lock is
        // released, as its handler may call the capture functions.
        previous = r.capture;
        r.capture = hwnd;
    }
    // Taking the capture again still tells its holder: a press that arrives while the capture
    // is held means the release of the one before was lost.
    if (previous)
        SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

// Succeeds even when no window holds the capture; then no message is sent.
BOOL ReleaseCapture()
{
    HWND previous = nullptr;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        previous = r.capture;
        r.capture = nullptr;
    }
    if (previous)
        SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// Null is a valid argument and takes the focus away from every window. The result is null both on
// failure and when no window had the focus.
HWND SetFocus(HWND hwnd)
{
    if (hwnd && !find_local(hwnd)) {
        set_invalid_handle();
        return nullptr;
    }
    HWND previous = nullptr;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        // Swapped before either message is sent, so GetFocus already answers with the new window
        // during WM_KILLFOCUS.
        previous = std::exchange(r.focus, hwnd);
    }
    if (previous == hwnd)
        return previous;
    if (previous)
        SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus()
{
    auto& r = registry();
    std::lock_guard guard(r.lock);
    return r.focus;
}

HWND GetCapture()
{
    auto& r = registry();
    std::lock_guard guard(r.lock);
    return r.capture;
}

// The rectangle and the erase flag are ignored: the queue records only that the window needs
// painting, and the whole client area counts as invalid.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL)
{
    auto window = find_local(hwnd);
    if (!window)
        return set_invalid_handle();
    window->queue->invalidate(hwnd);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*)
{
    auto window = find_local(hwnd);
    if (!window)
        return set_invalid_handle();
    window->queue->validate(hwnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    auto window = find_local(hwnd);
    if (!window)
        return FALSE;
    bool invalid = window->queue->is_invalid(hwnd);
    // Either the whole client area or an empty rectangle: after a 10 by 10 corner of a 300 by 200
    // window is invalidated, this gives (0, 0, 300, 200).
    if (rect)
        *rect = invalid ? client_rect(*window) : RECT {};
    return invalid;
}

BOOL UpdateWindow(HWND hwnd)
{
    auto window = find_local(hwnd);
    if (!window)
        return set_invalid_handle();
    // The message is sent, not posted, so the window has handled it when this returns. A valid
    // window gets none.
    if (window->queue->is_invalid(hwnd))
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    auto window = find_local(hwnd);
    if (!window || !paint) {
        set_invalid_handle();
        return nullptr;
    }
    // Validated before any drawing, so an InvalidateRect made during the paint stays in force and
    // leads to another WM_PAINT; validating at the end would wipe it out.
    window->queue->validate(hwnd);
    PaintDcProvider provider;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        // Copied under the lock and called after it is released, so the provider's functions are
        // free to use the registry.
        provider = r.paint_provider;
    }
    GetClientRect(hwnd, &paint->rcPaint);
    paint->fErase = FALSE;
    paint->hdc = provider.acquire ? provider.acquire(hwnd) : nullptr;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    PaintDcProvider provider;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        provider = r.paint_provider;
    }
    // When BeginPaint gave no context there is nothing to release, and the children are not
    // repainted either.
    if (!paint || !paint->hdc)
        return TRUE;
    // The window and the children over it reach the screen as one frame.
    ScreenBatch batch;
    // The window's own drawing is released before the children paint, or it would cover them. The
    // batch above lasts until the function returns and so spans both.
    if (provider.release)
        provider.release(hwnd, paint->hdc);
    // Sent to visible children whether or not they are invalid, since the parent may have drawn
    // over them. A child that calls EndPaint with a context does the same for its own children.
    for (HWND child : visible_children(hwnd))
        SendMessage(child, WM_PAINT, 0, 0);
    return TRUE;
}

// BeginPaint and EndPaint each read the provider afresh, so change it only while no paint is
// between the two; otherwise a context from one provider would go to the release function of
// another.
void set_paint_dc_provider(PaintDcProvider provider)
{
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.paint_provider = provider;
}

} // namespace platform
