/*
 * Handles the commands that change or show the power state, list the journal of launches and list
 * the open windows. Each handler checks its argument count first, then asks the platform and
 * prints the answer as plain lines, with tabs between the fields of launches and windows. A wrong
 * command line ends in usage_error before anything is changed.
 */
#include "commands.h"
#include "platform/ipc/power.h"
#include "platform/process/launch_journal.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"

#include <cstdio>
#include <string>

namespace device_tool {

using namespace platform;

namespace {

int power(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("power needs one of display-off, suspend, resume, on");
    auto state = parse_power_state(args[0]);
    if (!state)
        return usage_error("power state " + args[0] + " is not one of display-off, suspend, resume, on");
    // The state is set even when no queue listens; 0 queues notified still exits with 0.
    int delivered = set_power_state(*state);
    std::printf("%s: %d queue%s notified\n", args[0].c_str(), delivered, delivered == 1 ? "" : "s");
    return 0;
}

int power_status(const Arguments& args)
{
    if (!args.empty())
        return usage_error("power status takes no arguments");
    auto requests = unattended_requests();
    std::printf("state %s\nunattended on %d off %d\n", power_state_name(current_power_state()).c_str(),
        requests.on, requests.off);
    return 0;
}

int launches(const Arguments& args)
{
    if (!args.empty())
        return usage_error("launches takes no arguments");
    for (const auto& record : launch_journal())
        std::printf("%s\t%s\t%s\n", record.time.c_str(), utf16_to_utf8(record.program).c_str(),
            utf16_to_utf8(record.parameters).c_str());
    return 0;
}

// Takes GetClassName or GetWindowText, which have the same signature. The buffer has room for 259
// units and the terminating zero, so longer text is cut.
std::string window_text(int (*query)(HWND, LPWSTR, int), HWND hwnd)
{
    char16_t buffer[260];
    query(hwnd, buffer, 260);
    return utf16_to_utf8(buffer);
}

BOOL print_window(HWND hwnd, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // A null parent prints as plain 0, because the # flag adds 0x to nonzero values only.
    std::printf("%#llx\t%u\t%s\t%s\t%s\t%#llx\n",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)), pid,
        IsWindowVisible(hwnd) ? "visible" : "hidden", window_text(GetClassName, hwnd).c_str(),
        window_text(GetWindowText, hwnd).c_str(),
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(GetParent(hwnd))));
    // TRUE keeps the enumeration going; FALSE would end the listing after this window.
    return TRUE;
}

int windows(const Arguments& args)
{
    if (!args.empty())
        return usage_error("windows takes no arguments");
    // Front to back: window, process, visibility, class, title, owner.
    EnumWindows(print_window, 0);
    return 0;
}

} // namespace

std::vector<Command> host_runtime_commands()
{
    // "power status" must come before "power": both match those two words, and the first match
    // wins, so the other order would pass "status" to power() as an unknown state.
    return {
        {{"power", "status"}, "", power_status},
        {{"power"}, "display-off|suspend|resume|on", power},
        {{"launches"}, "", launches},
        {{"windows"}, "", windows},
    };
}

} // namespace device_tool
