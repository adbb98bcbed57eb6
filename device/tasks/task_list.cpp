/*
 * Builds the list of running programs from the top-level windows and acts on its entries by index.
 * refresh clears the list, lets EnumWindows pass each window through collect_window to collect,
 * drops the desktop window and then looks up program paths and icons. The icons live in a cache by
 * window class that outlasts a refresh, so entries only borrow their handles from this object.
 * Both refresh and sort change what an index means, so an index must be taken after the last of
 * them.
 */
#include "device/tasks/task_list.h"

#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/gdi/icons.h"
#include "platform/handles.h"
#include "platform/process/current_process.h"
#include "platform/process/module_path.h"
#include "platform/process/modules.h"
#include "platform/process/process.h"
#include "platform/state/system_metrics.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace device {

using namespace platform;

namespace {

constexpr int title_capacity = 256;
constexpr int class_capacity = 256;
constexpr DWORD path_capacity = 260;
constexpr const char16_t* desktop_class = u"DesktopExplorerWindow";

// The shell's own windows, never listed. The home screen's main window class is among them:
// the switcher must not list it, nor a close stroke close it.
const std::vector<std::u16string>& skipped_classes()
{
    static const std::vector<std::u16string> classes {
        u"Corvane", u"FacettoClass_Corvane", u"Explore", u"MS_SIPBUTTON", u"Dialog", u"MSClog", u"BOOKWIN"};
    return classes;
}

bool is_skipped(const std::u16string& class_name)
{
    const auto& classes = skipped_classes();
    return std::find(classes.begin(), classes.end(), class_name) != classes.end();
}

std::u16string program_path(DWORD process_id)
{
    // Asks for no access rights, since the handle only serves to name the program file.
    HANDLE process = OpenProcess(0, FALSE, process_id);
    // Without an open process the query would name the calling program, and the switcher
    // would show the home screen's own path and icon for someone else's window.
    if (!process)
        return {};
    std::array<WCHAR, path_capacity> path {};
    // The process handle stands in for a module handle, so the answer is the path of that
    // process's program.
    const DWORD length = GetModuleFileName(reinterpret_cast<HMODULE>(process), path.data(), path_capacity);
    CloseHandle(process);
    // Caps the length at 259 characters, so the last element of the buffer is never taken as text.
    return std::u16string(path.data(), std::min(length, path_capacity - 1));
}

int handle_number(HICON icon)
{
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(icon));
}

} // namespace

TaskList::TaskList()
{
    HMODULE outres = LoadLibrary(u"\\windows\\outres.dll");
    const int width = GetSystemMetrics(SM_CXICON);
    const int height = GetSystemMetrics(SM_CYICON);
    // These classes get their icons before any window is seen. Because find_icon keeps the first
    // icon of a class, they win over the icon of the program file.
    const std::pair<const char16_t*, WORD> preloaded[] {
        {u"Calendar", 10002}, {u"Tasks Application", 10001}, {u"MSContactsUI", 10000}};
    if (outres)
        for (const auto& [class_name, id] : preloaded)
            if (HICON icon
                = LoadImage(outres, MAKEINTRESOURCE(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR))
                class_icons.emplace(class_name, icon);
    default_icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(130));
}

TaskList::~TaskList()
{
    // Should two classes hold the same handle, the set makes sure that it is destroyed once.
    std::set<HICON> destroyed;
    for (const auto& [class_name, icon] : class_icons)
        if (destroyed.insert(icon).second)
            DestroyIcon(icon);
    if (default_icon)
        DestroyIcon(default_icon);
}

// Returns TRUE even when collect turns the window down, because FALSE would end the enumeration
// there.
BOOL TaskList::collect_window(HWND window, LPARAM list)
{
    reinterpret_cast<TaskList*>(list)->collect(window);
    return TRUE;
}

bool TaskList::collect(HWND window)
{
    DWORD process_id = 0;
    if (!GetWindowThreadProcessId(window, &process_id) || !IsWindowVisible(window))
        return false;
    std::array<WCHAR, title_capacity> title {};
    const int title_length = GetWindowText(window, title.data(), title_capacity);
    // A length of zero covers both an untitled window and a title that could not be read.
    if (title_length <= 0)
        return false;
    std::array<WCHAR, class_capacity> class_name {};
    const int class_length = GetClassName(window, class_name.data(), class_capacity);
    WindowInfo info;
    info.window = window;
    info.process_id = process_id;
    info.class_name.assign(class_name.data(), std::clamp(class_length, 0, class_capacity - 1));
    info.title.assign(title.data(), std::min(title_length, title_capacity - 1));
    if (is_skipped(info.class_name))
        return false;
    // While an entry for the desktop is in the list, this flag makes close_task and end_task
    // refuse it.
    info.closable = info.class_name != desktop_class;
    windows.push_back(std::move(info));
    return true;
}

void TaskList::refresh()
{
    windows.clear();
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(this));
    // Done before the icon search, so that no path or icon is looked up for the entry that goes.
    auto desktop = std::find_if(windows.begin(), windows.end(),
        [](const WindowInfo& info) { return info.class_name == desktop_class; });
    if (desktop != windows.end())
        windows.erase(desktop);
    foundation::get_log() << "load_icons\n";
    find_icons();
}

void TaskList::find_icons()
{
    for (std::size_t i = 0; i < windows.size(); ++i)
        find_icon(i);
    foundation::get_log() << "end\n";
}

void TaskList::find_icon(std::size_t index)
{
    auto& log = foundation::get_log();
    WindowInfo& info = windows[index];
    log << "icon = " << static_cast<int>(index) << "\n";
    info.exe_path = program_path(info.process_id);
    SHFILEINFO file_info;
    if (!info.exe_path.empty())
        SHGetFileInfo(
            info.exe_path.c_str(), 0, &file_info, sizeof(file_info), SHGFI_ICON | SHGFI_SYSICONINDEX);
    log << "path=" << info.exe_path << " " << info.class_name << " " << info.title << "   icon = '"
        << handle_number(file_info.hIcon) << "'  icon_index='" << file_info.iIcon << "\n";
    if (file_info.hIcon) {
        // Only the first icon of a class is kept; the others would leak at every refresh.
        if (!class_icons.try_emplace(info.class_name, file_info.hIcon).second)
            DestroyIcon(file_info.hIcon);
    }
    // Looked up by class because the handle obtained above may just have been destroyed as a
    // duplicate. This also finds an icon cached earlier when the program file gave none this time.
    auto found = class_icons.find(info.class_name);
    info.icon = found != class_icons.end() ? found->second : default_icon;
}

void TaskList::sort()
{
    // Titles that differ only in case compare as equal, and std::sort does not promise to keep
    // their order.
    std::sort(windows.begin(), windows.end(), [](const WindowInfo& a, const WindowInfo& b) {
        return foundation::to_lower_copy(a.title) < foundation::to_lower_copy(b.title);
    });
}

bool TaskList::close_task(std::size_t index)
{
    if (index >= windows.size() || !windows[index].closable)
        return false;
    // The handle closes nothing; opening it only shows that the process can be reached. True
    // therefore does not mean that the window has closed.
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, windows[index].process_id);
    if (!process)
        return false;
    PostMessage(windows[index].window, WM_CLOSE, 0, 0);
    CloseHandle(process);
    return true;
}

bool TaskList::activate(std::size_t index)
{
    if (index >= windows.size())
        return false;
    // The result is not passed on: true means that the index was valid, not that the window came
    // forward.
    SetForegroundWindow(windows[index].window);
    return true;
}

bool TaskList::end_task(std::size_t index)
{
    if (index >= windows.size() || !windows[index].closable)
        return false;
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, windows[index].process_id);
    if (!process)
        return false;
    // No WM_CLOSE is sent first, so the program gets no chance to save its work.
    const BOOL ended = TerminateProcess(process, 0);
    CloseHandle(process);
    return ended != FALSE;
}

} // namespace device
