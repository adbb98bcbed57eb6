/*
 * Gives each case a device root and a window class whose procedure appends messages to a list the
 * case can inspect. The procedure is static and finds the running fixture through a shared
 * pointer, set in SetUp and cleared in TearDown, so one fixture is active at a time. A derived
 * fixture that overrides SetUp must call this one first.
 */
#pragma once

// A fixture for window and message tests: its own device root, one registered window class
// whose procedure records what it receives.

#include "platform/device_root.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

class UiTest : public ::testing::Test {
public:
    struct Seen {
        platform::HWND hwnd;
        platform::UINT message;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
        platform::DWORD thread;
    };

    static constexpr const char16_t* test_class = u"UiTestClass";

    std::vector<Seen> seen;
    // Makes the procedure answer WM_CREATE with -1, which fails the creation; make_window then
    // returns null and tracks nothing.
    bool refuse_create = false;
    bool record_destroy = false; // WM_DESTROY and WM_NCDESTROY are recorded too
    int last_quit_code = -1;

    // Reads the list without taking seen_lock, so call it when no other thread is dispatching to a
    // test window.
    std::vector<platform::UINT> seen_messages() const
    {
        std::vector<platform::UINT> result;
        for (const auto& s : seen)
            result.push_back(s.message);
        return result;
    }

    platform::HWND make_window(const char16_t* title = u"test", platform::DWORD style = 0)
    {
        auto hwnd = platform::CreateWindowEx(
            0, test_class, title, style, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        if (hwnd)
            created.push_back(hwnd);
        return hwnd;
    }

    void run_until_quit()
    {
        platform::MSG msg;
        while (platform::GetMessage(&msg, nullptr, 0, 0))
            platform::DispatchMessage(&msg);
        // GetMessage returns zero on WM_QUIT, whose wParam carries the code given to
        // PostQuitMessage.
        last_quit_code = static_cast<int>(msg.wParam);
    }

protected:
    void SetUp() override
    {
        current = this;
        platform::WNDCLASS wc;
        wc.lpfnWndProc = &UiTest::proc;
        wc.lpszClassName = test_class;
        platform::RegisterClass(&wc);
    }

    void TearDown() override
    {
        // Cleared before the windows go, so messages sent by their destruction fall through to
        // DefWindowProc and are not recorded.
        current = nullptr;
        // Cases may share one process: nothing of one may reach the next.
        for (auto hwnd : created)
            if (platform::IsWindow(hwnd))
                platform::DestroyWindow(hwnd);
        platform::MSG msg;
        // Discards what is still queued without dispatching it; a leftover WM_QUIT would end the
        // next case's loop at once.
        while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE)) { }
    }

    test_support::TempDeviceRoot device_root;
    // Bound to device_root, which must stay declared above it.
    const std::filesystem::path& root = device_root.path();
    std::vector<platform::HWND> created;

private:
    static inline UiTest* current = nullptr;
    static inline std::mutex seen_lock;

    static platform::LRESULT proc(
        platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
    {
        UiTest* test = current;
        if (!test)
            return platform::DefWindowProc(hwnd, message, wParam, lParam);
        if (message == platform::WM_CREATE)
            return test->refuse_create ? -1 : 0;
        bool destroying = message == platform::WM_DESTROY || message == platform::WM_NCDESTROY;
        if ((destroying && !test->record_destroy) || message == platform::WM_PAINT)
            return platform::DefWindowProc(hwnd, message, wParam, lParam);
        {
            // Windows of several threads can run this procedure at once and append to the same
            // list.
            std::lock_guard guard(seen_lock);
            test->seen.push_back({hwnd, message, wParam, lParam, platform::GetCurrentThreadId()});
        }
        // A fixed answer lets a sender see that the result came from this procedure.
        if (message == platform::WM_USER + 7)
            return 77;
        // Ends run_until_quit with code 0; the message still goes on to DefWindowProc below.
        if (message == platform::WM_CLOSE)
            platform::PostQuitMessage(0);
        return platform::DefWindowProc(hwnd, message, wParam, lParam);
    }
};
