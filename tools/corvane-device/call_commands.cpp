/*
 * Builds the call commands, which share one handler: it hands an event and a number to drive_call
 * and prints how many programs that reached. A missed call is added to the registry count first,
 * so the count does not depend on how many programs are reached.
 */
#include "commands.h"
#include "foundation/registry.h"
#include "platform/tapi/tapi.h"
#include "platform/utf16.h"

#include <cstdio>
#include <string>

namespace device_tool {

using namespace platform;

namespace {

constexpr const char16_t* phone_state_key = u"HKEY_CURRENT_USER\\System\\State\\Phone";

// A missed call also counts where the phone keeps its missed calls, whether or not a program
// watches the line.
void count_missed_call()
{
    int missed = 0;
    foundation::reg_read_dword(phone_state_key, u"Missed Call Count", missed);
    foundation::reg_write_dword(phone_state_key, u"Missed Call Count", missed + 1);
}

Command call_command(const std::string& word, CallEvent event)
{
    // The word and event are captured by value because the handler runs after this function has
    // returned.
    return {{"call", word}, "NUMBER", [word, event](const Arguments& args) {
                if (args.size() != 1)
                    return usage_error("call " + word + " needs one NUMBER");
                if (event == CallEvent::missed)
                    count_missed_call();
                int reached = drive_call(event, utf8_to_utf16(args[0]));
                std::printf(
                    "call %s: %d program%s reached\n", word.c_str(), reached, reached == 1 ? "" : "s");
                // Reaching 0 programs is still a success, since no program need be watching the
                // line.
                return 0;
            }};
}

} // namespace

std::vector<Command> call_commands()
{
    return {call_command("incoming", CallEvent::incoming), call_command("connected", CallEvent::connected),
        call_command("hangup", CallEvent::hangup), call_command("missed", CallEvent::missed)};
}

} // namespace device_tool
