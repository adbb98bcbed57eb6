#pragma once

// What the icon tests read of the programs their taps started: the launch journal's lines, the
// stand-ins' windows, and closing them so that none outlives the case's root.

#include "platform/process/launch_journal.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "support/eventually.h"

#include <string>
#include <utility>
#include <vector>

namespace test {

inline std::vector<std::pair<std::u16string, std::u16string>> launch_lines()
{
    std::vector<std::pair<std::u16string, std::u16string>> lines;
    for (const auto& line : platform::launch_journal())
        lines.emplace_back(line.program, line.parameters);
    return lines;
}

inline std::vector<platform::HWND> standin_windows()
{
    std::vector<platform::HWND> windows;
    platform::EnumWindows(
        [](platform::HWND window, platform::LPARAM found) {
            char16_t name[32] = {};
            platform::GetClassName(window, name, 32);
            if (std::u16string_view(name) == u"StandinWnd")
                reinterpret_cast<std::vector<platform::HWND>*>(found)->push_back(window);
            return platform::TRUE;
        },
        reinterpret_cast<platform::LPARAM>(&windows));
    return windows;
}

// Every program the case started is a stand-in that obeys WM_CLOSE.
inline void close_started_standins()
{
    const std::size_t started = platform::launch_journal().size();
    test_support::eventually([&] { return standin_windows().size() >= started; });
    for (platform::HWND window : standin_windows())
        platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
    test_support::eventually([&] { return standin_windows().empty(); });
}

} // namespace test
