/*
 * Checks the task list against real windows, some opened by the test process itself and some by
 * programs started from description files in the test's device root. A case opens its windows,
 * calls refresh() and then reads or acts on tasks by index. Windows of other processes appear some
 * time after CreateProcess returns, so those cases poll before they look. Icons are compared by
 * the image behind the handle, and the count of open icons shows whether handles leak.
 */
#include "device/tasks/task_list.h"

#include "platform/fail_switch.h"
#include "platform/gdi/icon_image.h"
#include "platform/gdi/icons.h"
#include "platform/handles.h"
#include "platform/host_settings.h"
#include "platform/process/modules.h"
#include "platform/process/process.h"
#include "platform/process/standin_description.h"
#include "platform/ui/window.h"
#include "support/eventually.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>
#include <vector>

using namespace platform;
using device::TaskList;
using device::WindowInfo;

namespace {

// Keeps track of the windows and classes a case makes, so that they do not show up in the next
// case's list: the cases expect exact titles and counts.
class TaskListTest : public test_support::DeviceRootTest {
protected:
    ~TaskListTest() override
    {
        // Windows go first, because a Win32 class cannot be unregistered while a window of it
        // exists. This body runs before the base fixture removes the device root.
        for (HWND window : windows)
            DestroyWindow(window);
        for (const auto& name : classes)
            UnregisterClass(name.c_str(), nullptr);
    }

    HWND open_window(const std::u16string& class_name, const std::u16string& title, bool visible = true)
    {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = class_name.c_str();
        // Registering the same class twice fails, so a case that opens two windows of one class
        // records the name once and still gets both windows.
        if (RegisterClass(&wc))
            classes.push_back(class_name);
        HWND window = CreateWindowEx(0, class_name.c_str(), title.c_str(), visible ? WS_VISIBLE : 0, 0, 0, 10,
            10, nullptr, nullptr, nullptr, nullptr);
        windows.push_back(window);
        return window;
    }

    static std::vector<std::u16string> titles(const TaskList& list)
    {
        std::vector<std::u16string> result;
        for (const auto& task : list.tasks())
            result.push_back(task.title);
        return result;
    }

    // The image is held by a shared pointer and outlives the icon handle destroyed here. EXPECT_EQ
    // on two such pointers compares addresses, so the cases expect icons of one resource to share
    // one image object, even when their handles differ.
    static std::shared_ptr<const IconImage> resource_image(HMODULE module, WORD id)
    {
        HICON icon = LoadIcon(module, MAKEINTRESOURCE(id));
        auto image = icon_image_of(icon);
        DestroyIcon(icon);
        return image;
    }

    std::vector<HWND> windows;
    std::vector<std::u16string> classes;
};

} // namespace

TEST_F(TaskListTest, lists_visible_titled_windows_but_not_the_shells_own)
{
    open_window(u"NotesClass", u"Notes");
    open_window(u"HiddenClass", u"Hidden", false);
    open_window(u"UntitledClass", u"");
    // These windows are visible and titled like the Notes window, so the class name is what must
    // keep them out of the list.
    for (const char16_t* shell_class :
        {u"Corvane", u"FacettoClass_Corvane", u"Explore", u"MS_SIPBUTTON", u"Dialog", u"MSClog", u"BOOKWIN"})
        open_window(shell_class, u"Shell");

    TaskList list;
    list.refresh();
    ASSERT_EQ(titles(list), std::vector<std::u16string> {u"Notes"});
    const WindowInfo& notes = list.tasks()[0];
    EXPECT_EQ(notes.class_name, u"NotesClass");
    EXPECT_EQ(notes.process_id, GetCurrentProcessId());
    // A test binary stands for no program of the device: no path, so the default icon.
    EXPECT_EQ(notes.exe_path, u"");
    EXPECT_EQ(icon_image_of(notes.icon), resource_image(nullptr, 130));
    EXPECT_TRUE(notes.closable);
}

TEST_F(TaskListTest, windows_of_one_class_share_one_icon_and_refreshes_leak_none)
{
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    std::vector<PROCESS_INFORMATION> started;
    // Two programs share NotesClass but ask for different icons, "text" and "mail". A single icon
    // for that class therefore shows that windows are grouped by class and not by program.
    for (auto [file, window_class, icon] :
        {std::tuple {"first.exe", u"NotesClass", "text"}, std::tuple {"second.exe", u"NotesClass", "mail"},
            std::tuple {"other.exe", u"OtherClass", "web"}}) {
        std::ofstream(device_root.host(std::string("Windows/") + file), std::ios::binary)
            << write_standin_description({u"Note", window_class, icon, true});
        // Widens the name character by character, which is right for plain ASCII such as
        // first.exe.
        const std::u16string path = u"\\Windows\\" + std::u16string(file, file + std::strlen(file));
        PROCESS_INFORMATION information;
        ASSERT_TRUE(CreateProcess(
            path.c_str(), u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information));
        started.push_back(information);
    }
    // Each poll uses a new list that is gone before the next one, so the probes hold no icons when
    // the count below is taken.
    ASSERT_TRUE(test_support::eventually([&] {
        TaskList probe;
        probe.refresh();
        return probe.tasks().size() == 3;
    }));
    // The baseline is taken before the list exists; the inner block ends the list's life so that
    // the count can be compared again afterwards.
    const int before = open_icon_count();
    {
        TaskList list;
        list.refresh();
        ASSERT_EQ(list.tasks().size(), 3u);
        list.sort();
        std::map<std::u16string, std::set<HICON>> icons;
        for (const auto& task : list.tasks())
            icons[task.class_name].insert(task.icon);
        EXPECT_EQ(icons[u"NotesClass"].size(), 1u);
        EXPECT_NE(*icons[u"NotesClass"].begin(), *icons[u"OtherClass"].begin());
        // The windows stay the same from here, so five more refreshes must leave the count where
        // it is. One handle lost per refresh would show as after_first + 5.
        const int after_first = open_icon_count();
        for (int i = 0; i < 5; ++i)
            list.refresh();
        EXPECT_EQ(open_icon_count(), after_first);
        for (std::size_t i = 0; i < list.tasks().size(); ++i)
            EXPECT_TRUE(list.end_task(i));
    }
    // The list has been destroyed by now, and the icons it held must have gone with it.
    EXPECT_EQ(open_icon_count(), before);
    for (const auto& information : started) {
        CloseHandle(information.hProcess);
        CloseHandle(information.hThread);
    }
}

// Mended: the failed open used to name the home screen's own program and icon.
TEST_F(TaskListTest, program_whose_process_cannot_be_opened_gets_no_path_and_the_default_icon)
{
    open_window(u"NotesClass", u"Notes");
    TaskList list;
    {
        // The failure lasts to the end of the block, so close_task and end_task run under it as
        // well as refresh.
        ScopedFailure no_open("OpenProcess");
        list.refresh();
        ASSERT_EQ(list.tasks().size(), 1u);
        EXPECT_EQ(list.tasks()[0].exe_path, u"");
        EXPECT_EQ(icon_image_of(list.tasks()[0].icon), resource_image(nullptr, 130));
        EXPECT_FALSE(list.close_task(0));
        EXPECT_FALSE(list.end_task(0));
    }
}

TEST_F(TaskListTest, first_desktop_window_is_dropped_and_a_second_cannot_be_closed)
{
    // Two windows of the desktop's class make one task: the first is dropped, and the second stays
    // in the list. It can be activated but neither closed nor ended.
    open_window(u"DesktopExplorerWindow", u"Desktop one");
    open_window(u"DesktopExplorerWindow", u"Desktop two");
    TaskList list;
    list.refresh();
    ASSERT_EQ(list.tasks().size(), 1u);
    EXPECT_FALSE(list.tasks()[0].closable);
    EXPECT_FALSE(list.close_task(0));
    EXPECT_FALSE(list.end_task(0));
    EXPECT_TRUE(list.activate(0));
    // The list holds one task, so index 1 is the first one past the end and 99 lies far beyond it.
    for (std::size_t bad : {std::size_t {1}, std::size_t {99}}) {
        EXPECT_FALSE(list.close_task(bad));
        EXPECT_FALSE(list.activate(bad));
        EXPECT_FALSE(list.end_task(bad));
    }
}

TEST_F(TaskListTest, sorts_by_lower_cased_title)
{
    // A plain comparison would give Apple, Cherry, banana, since capital C (0x43) comes before
    // small b (0x62). Titles in mixed case therefore tell the two orders apart.
    open_window(u"A", u"Cherry");
    open_window(u"B", u"banana");
    open_window(u"C", u"Apple");
    TaskList list;
    list.refresh();
    list.sort();
    EXPECT_EQ(titles(list), (std::vector<std::u16string> {u"Apple", u"banana", u"Cherry"}));
}

TEST_F(TaskListTest, outlook_classes_show_the_preloaded_icons_unless_the_module_is_missing)
{
    open_window(u"Calendar", u"Calendar");
    open_window(u"MSContactsUI", u"Contacts");
    {
        // This list ends before the module is switched off; the one below is built afterwards and
        // so has to find its icons under the new setting.
        TaskList list;
        list.refresh();
        ASSERT_EQ(list.tasks().size(), 2u);
        HMODULE outres = LoadLibrary(u"outres");
        EXPECT_EQ(icon_image_of(list.tasks()[0].icon), resource_image(outres, 10000));
        EXPECT_EQ(icon_image_of(list.tasks()[1].icon), resource_image(outres, 10002));
    }
    ASSERT_TRUE(set_host_setting("module.outres", "off"));
    TaskList list;
    list.refresh();
    EXPECT_EQ(icon_image_of(list.tasks()[0].icon), resource_image(nullptr, 130));
}

TEST_F(TaskListTest, other_programs_show_their_own_file_and_icon_and_close_on_request)
{
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    const auto description = write_standin_description({u"Inbox", u"MailClass", "mail", true});
    std::ofstream(device_root.host("Windows/tmail.exe"), std::ios::binary) << description;
    PROCESS_INFORMATION started;
    ASSERT_TRUE(CreateProcess(
        u"\\Windows\\tmail.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &started));
    // The program opens its window in its own time, so the list is not refreshed until the window
    // can be found.
    ASSERT_TRUE(test_support::eventually([] { return FindWindow(u"MailClass", nullptr) != nullptr; }));

    TaskList list;
    list.refresh();
    ASSERT_EQ(list.tasks().size(), 1u);
    const WindowInfo& mail = list.tasks()[0];
    EXPECT_EQ(mail.process_id, started.dwProcessId);
    EXPECT_EQ(mail.exe_path, u"\\Windows\\tmail.exe");
    SHFILEINFO info;
    ASSERT_NE(SHGetFileInfo(u"\\Windows\\tmail.exe", 0, &info, sizeof(info), SHGFI_ICON), 0u);
    // The shell's icon for the same file is the expected value. SHGFI_ICON hands the caller an
    // icon to destroy, hence the DestroyIcon below.
    EXPECT_EQ(icon_image_of(mail.icon), icon_image_of(info.hIcon));
    DestroyIcon(info.hIcon);

    EXPECT_TRUE(list.close_task(0));
    // The window belongs to another process, so its end is polled for after close_task returns.
    EXPECT_TRUE(test_support::eventually([] { return FindWindow(u"MailClass", nullptr) == nullptr; }));
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
}
