#include "platform/device_root.h"
#include "platform/fs/files.h"
#include "platform/host_settings.h"
#include "platform/ipc/msg_queue.h"
#include "platform/ipc/power.h"
#include "platform/ipc/queue_options.h"
#include "platform/registry/registry.h"
#include "platform/sync/wait.h"
#include "platform/ui/named_mutex.h"
#include "platform/ui/top_level_window.h"
#include "platform/ui/window.h"
#include "roles/roles.h"
#include "support/eventually.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Tells the waiting test that the role holds what it was asked to hold.
void raise_flag(const char* name)
{
    std::ofstream(device_root() / name) << "1";
}

LRESULT answering_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
        return 5;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

namespace test_roles {

int send_copy_data()
{
    HWND target = FindWindow(u"FacettoClass_Corvane", nullptr);
    if (!target)
        return 10;
    char16_t title[32];
    GetWindowText(target, title, 32);
    if (std::u16string(title) != u"Corvane" || GetParent(target) != nullptr || !IsWindowVisible(target))
        return 11;
    std::u16string word = u"lockoff";
    COPYDATASTRUCT record {0, static_cast<DWORD>(word.size() * 2), word.data()};
    if (SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)) != 42)
        return 12;
    std::vector<char> huge(max_copy_data_bytes + 1);
    COPYDATASTRUCT too_big {0, static_cast<DWORD>(huge.size()), huge.data()};
    if (SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&too_big)) != 0)
        return 13;
    return PostMessage(target, WM_CLOSE, 0, 0) ? 0 : 14;
}

// Sends three words to the test's loaded window, each over the connection the last one used.
int send_three_words()
{
    HWND target = FindWindow(u"LoadedReceiver", nullptr);
    if (!target)
        return 10;
    for (int i = 0; i < 3; ++i) {
        std::u16string word = u"word";
        COPYDATASTRUCT record {0, static_cast<DWORD>(word.size() * 2), word.data()};
        if (SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)) != 8)
            return 11 + i;
    }
    return 0;
}

// Sends once to the test's first window, whose thread then stops reading messages; the sends
// to the second window, which has a thread of its own, and a post to the first must still go
// through.
int send_past_a_busy_thread()
{
    HWND first = FindWindow(u"BusyFirst", nullptr);
    HWND second = FindWindow(u"BusySecond", nullptr);
    if (!first || !second)
        return 10;
    std::u16string word = u"word";
    COPYDATASTRUCT record {0, static_cast<DWORD>(word.size() * 2), word.data()};
    const auto record_param = reinterpret_cast<LPARAM>(&record);
    if (SendMessage(first, WM_COPYDATA, 0, record_param) != 8)
        return 11;
    for (int i = 0; i < 2; ++i)
        if (SendMessage(second, WM_COPYDATA, 0, record_param) != 8)
            return 12 + i;
    return PostMessage(first, WM_USER + 1, 0, 0) ? 0 : 14;
}

// Sends to the test's window, which sends back to ours before it answers; twice, so that the
// second round goes over connections that each side's thread serves itself.
int send_while_answering()
{
    make_top_level(u"Answering", u"", answering_proc);
    HWND target = FindWindow(u"Asking", nullptr);
    COPYDATASTRUCT record {1, 0, nullptr};
    for (int round = 0; round < 2; ++round) {
        auto start = std::chrono::steady_clock::now();
        LRESULT result = SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
        bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(2);
        if (result != 6 || !quick)
            return 1 + round;
    }
    return 0;
}

int show_window_and_wait()
{
    make_top_level(u"Dialog", u"Corvane", DefWindowProc);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) // until killed
        DispatchMessage(&msg);
    return 0;
}

int close_moved_window()
{
    HWND target = nullptr;
    test_support::eventually([&] { return (target = FindWindow(u"MovedRoot", nullptr)) != nullptr; });
    return target && PostMessage(target, WM_CLOSE, 0, 0) ? 0 : 1;
}

int hold_mutex()
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"FacettoClass_Corvane");
    if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
        return 1;
    raise_flag("holding");
    pause(); // until killed: death must free the mutex
    return 0;
}

int idle_reader()
{
    auto o = test_queue_options(TRUE);
    HANDLE queue = CreateMsgQueue(u"Hemlo/Corvane", &o);
    if (!queue)
        return 1;
    HANDLE registration = RequestPowerNotifications(queue, POWER_NOTIFY_ALL);
    if (!registration)
        return 2;
    raise_flag("reading");
    pause();
    return 0;
}

int read_parent_value_and_answer()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(
            HKEY_CURRENT_USER, u"Software\\Hemlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return 1;
    DWORD value = 0, size = 4, type = 0;
    if (RegQueryValueEx(key, u"FromParent", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD || value != 7)
        return 2;
    const std::u16string answer = u"hello";
    if (RegSetValueEx(key, u"FromChild", 0, REG_SZ, reinterpret_cast<const BYTE*>(answer.c_str()),
            static_cast<DWORD>((answer.size() + 1) * 2))
        != ERROR_SUCCESS)
        return 3;
    return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 4;
}

// The registry changes that the test's process must see at its next read.
int overwrite_delete_and_add_values()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(
            HKEY_CURRENT_USER, u"Software\\Hemlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return 1;
    const DWORD kept = 2;
    if (RegSetValueEx(key, u"Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kept), 4) != ERROR_SUCCESS)
        return 2;
    if (RegDeleteValue(key, u"Gone") != ERROR_SUCCESS)
        return 3;
    const std::u16string added = u"new";
    if (RegSetValueEx(key, u"Added", 0, REG_SZ, reinterpret_cast<const BYTE*>(added.c_str()),
            static_cast<DWORD>((added.size() + 1) * 2))
        != ERROR_SUCCESS)
        return 4;
    return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 5;
}

// Twenty host settings named after SETTING_PREFIX, written one by one.
int write_twenty_settings()
{
    const char* prefix = std::getenv("SETTING_PREFIX");
    if (prefix == nullptr)
        return 1;
    for (int i = 0; i < 20; ++i)
        if (!set_host_setting(std::string(prefix) + std::to_string(i), "1"))
            return 2;
    return 0;
}

int hold_file_open()
{
    const auto number = [](const char* name) {
        const char* value = std::getenv(name);
        return static_cast<DWORD>(value ? std::strtoul(value, nullptr, 0) : 0);
    };
    HANDLE file = CreateFile(u"\\Temp\\shared.txt", number("HOLD_ACCESS"), number("HOLD_SHARE"), nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    raise_flag("holding");
    pause(); // until killed: death must end the open
    return 0;
}

int exit_with_a_file_open()
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"First");
    HANDLE file = CreateFile(
        u"\\Temp\\open.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return mutex && file != INVALID_HANDLE_VALUE ? 0 : 1;
}

} // namespace test_roles
