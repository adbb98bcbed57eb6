#include "commands.h"
#include "foundation/registry.h"
#include "platform/host_settings.h"
#include "platform/state/bluetooth.h"
#include "platform/state/phone_state.h"
#include "platform/state/power_status.h"
#include "platform/state/sound.h"
#include "platform/state/system_info.h"
#include "platform/utf16.h"

#include <cstdio>
#include <optional>
#include <string>

namespace device_tool {

using namespace platform;

namespace {

// Returns the exit code, so that a handler can report and leave in one statement.
int failed(const char* what)
{
    std::fprintf(stderr, "corvane-device: %s cannot be written\n", what);
    return exit_failed;
}

int write_count(const char16_t* key, const char16_t* value, const Arguments& args, const char* what)
{
    if (args.size() != 1)
        return usage_error(std::string("state ") + what + " needs one COUNT");
    const auto count = number_in(args[0], 0, 0x7FFFFFFF);
    if (!count)
        return usage_error(std::string("state ") + what + " needs a COUNT of 0 or more, not " + args[0]);
    if (!foundation::reg_write_dword(key, value, static_cast<int>(*count)))
        return failed("the registry");
    return 0;
}

int battery(const Arguments& args)
{
    if (args.empty() || args.size() > 2)
        return usage_error("state battery needs PERCENT (0-100 or unknown) and perhaps ac or battery");
    std::string percent = args[0];
    if (percent == "unknown")
        percent = std::to_string(BATTERY_PERCENTAGE_UNKNOWN);
    else if (!number_in(percent, 0, 100))
        return usage_error("the battery PERCENT is 0 to 100 or unknown, not " + args[0]);
    std::optional<std::string> ac;
    if (args.size() == 2) {
        if (args[1] != "ac" && args[1] != "battery")
            return usage_error("the power source is ac or battery, not " + args[1]);
        ac = args[1] == "ac" ? "1" : "0";
    }
    if (!set_host_setting("battery_percent", percent) || (ac && !set_host_setting("battery_ac", *ac)))
        return failed("the host settings");
    return 0;
}

int memory(const Arguments& args)
{
    if (args.size() == 1 && args[0] == "host") {
        if (!set_host_setting("memory_total_kb", "") || !set_host_setting("memory_free_kb", ""))
            return failed("the host settings");
        return 0;
    }
    if (args.size() != 2)
        return usage_error("state memory needs TOTAL_KB FREE_KB, or host");
    const auto total = number_in(args[0], 1, 0x7FFFFFFF);
    const auto free = number_in(args[1], 0, 0x7FFFFFFF);
    if (!total || !free || *free > *total)
        return usage_error("the memory is a TOTAL_KB above 0 and a FREE_KB no larger");
    if (!set_host_setting("memory_total_kb", args[0]) || !set_host_setting("memory_free_kb", args[1]))
        return failed("the host settings");
    return 0;
}

int bluetooth(const Arguments& args)
{
    // A wrong argument count and an unknown word both leave mode empty, so one message covers
    // both.
    const auto mode = args.size() == 1 ? parse_bluetooth_mode(args[0]) : std::nullopt;
    if (!mode)
        return usage_error("state bluetooth needs one of off, on, connectable, discoverable");
    return set_bluetooth_mode(*mode) ? 0 : failed("the host settings");
}

int sound(const Arguments& args)
{
    std::optional<SND_SOUNDTYPE> type;
    // The empty optional in the last branch makes the whole chain an optional, so an unknown word
    // leaves type empty.
    if (args.size() == 1)
        type = args[0] == "ring"   ? SND_SOUNDTYPE_ON
            : args[0] == "vibrate" ? SND_SOUNDTYPE_VIBRATE
            : args[0] == "silent"  ? SND_SOUNDTYPE_NONE
                                   : std::optional<SND_SOUNDTYPE>();
    if (!type)
        return usage_error("state sound needs one of ring, vibrate, silent");
    SNDFILEINFO info;
    info.sstType = *type;
    // SndSetSound reports success as 0, unlike the registry and settings writers here, which
    // report it as true.
    return SndSetSound(SND_EVENT_ALL, &info, TRUE) == 0 ? 0 : failed("the sound mode");
}

int text_value(const char16_t* key, const char16_t* value, const Arguments& args, const char* what)
{
    if (args.size() != 1)
        return usage_error(std::string("state ") + what + " needs one NAME");
    // If the conversion gives nothing, this function adds no message and only returns the usage
    // code.
    const auto text = wide_argument(args[0], std::string("the ") + what);
    if (!text)
        return exit_usage;
    return foundation::reg_write_string(key, value, *text) ? 0 : failed("the registry");
}

// The raw strength the phone reports runs from none to full.
constexpr long long full_signal = 100;

int signal(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("state signal needs one RAW strength, 0 to 100 (full)");
    const auto strength = number_in(args[0], 0, full_signal);
    if (!strength)
        return usage_error("the signal RAW strength is 0 to 100 (full), not " + args[0]);
    const bool written
        = foundation::reg_write_dword(machine_phone_key, signal_strength_value, static_cast<int>(*strength));
    return written ? 0 : failed("the registry");
}

int connections(const char16_t* key, const Arguments& args, const char* what)
{
    if (args.empty() || args.size() > 2)
        return usage_error(std::string("state ") + what + " needs COUNT and perhaps DESCRIPTIONS");
    const auto count = number_in(args[0], 0, 0x7FFFFFFF);
    if (!count)
        return usage_error(std::string("the ") + what + " COUNT is 0 or more, not " + args[0]);
    const auto descriptions = wide_argument(args.size() == 2 ? args[1] : "", "the descriptions");
    if (!descriptions)
        return exit_usage;
    const bool written = foundation::reg_write_dword(key, connection_count_value, static_cast<int>(*count))
        && foundation::reg_write_string(key, connection_descriptions_value, *descriptions);
    return written ? 0 : failed("the registry");
}

int model(const Arguments& args)
{
    if (args.size() != 1 || args[0].empty())
        return usage_error("state model needs one NAME");
    // The conversion is only a check here: its result is dropped and the setting takes the
    // argument's own bytes.
    if (!wide_argument(args[0], "the model name"))
        return exit_usage;
    return set_host_setting("oem_name", args[0]) ? 0 : failed("the host settings");
}

int read_count(const char16_t* key, const char16_t* value)
{
    // The result of the read is not looked at, so count needs a defined value in case the call
    // leaves it untouched.
    int count = 0;
    foundation::reg_read_dword(key, value, count);
    return count;
}

std::string read_text(const char16_t* key, const char16_t* value)
{
    std::u16string text;
    foundation::reg_read_string(key, value, text);
    return utf16_to_utf8(text);
}

// Prints one line per item: the word of the command that sets it, then the values in that
// command's argument order.
int show(const Arguments& args)
{
    if (!args.empty())
        return usage_error("state show takes no arguments");
    SYSTEM_POWER_STATUS_EX2 power;
    // TRUE asks for current values rather than cached ones.
    GetSystemPowerStatusEx2(&power, sizeof power, TRUE);
    MEMORYSTATUS memory;
    GlobalMemoryStatus(&memory);
    // Starts as off, so that a defined mode is printed even if the call stores none.
    DWORD mode = BTH_POWER_OFF;
    BthGetMode(&mode);
    SNDFILEINFO sound;
    SndGetSound(SND_EVENT_ALL, &sound);
    std::printf(
        "battery %d %s\n", power.BatteryLifePercent, power.ACLineStatus == AC_LINE_ONLINE ? "ac" : "battery");
    // The system reports bytes, while the memory command takes KB: 67108864 bytes print as 65536.
    std::printf("memory %u %u\n", memory.dwTotalPhys / 1024, memory.dwAvailPhys / 1024);
    std::printf("bluetooth %s\n", bluetooth_mode_name(mode));
    std::printf("sound %s\n", sound_type_name(sound.sstType));
    std::printf("operator %s\n", read_text(machine_phone_key, operator_name_value).c_str());
    std::printf("signal %d\n", read_count(machine_phone_key, signal_strength_value));
    std::printf("sms %d\n", read_count(unread_sms_key, unread_count_value));
    std::printf("email %d\n", read_count(unread_email_key, unread_count_value));
    std::printf("missed %d\n", read_count(user_phone_key, missed_calls_value));
    std::printf("tasks %d\n", read_count(tasks_key, active_tasks_value));
    std::printf("network %d %s\n", read_count(network_connections_key, connection_count_value),
        read_text(network_connections_key, connection_descriptions_value).c_str());
    std::printf("desktop %d %s\n", read_count(desktop_connections_key, connection_count_value),
        read_text(desktop_connections_key, connection_descriptions_value).c_str());
    std::printf("model %s\n", host_setting_or("oem_name", "Corvane Host Phone").c_str());
    return 0;
}

} // namespace

std::vector<Command> state_commands()
{
    return {
        {{"state", "show"}, "", show},
        {{"state", "battery"}, "PERCENT|unknown [ac|battery]", battery},
        {{"state", "memory"}, "TOTAL_KB FREE_KB | host", memory},
        {{"state", "bluetooth"}, "off|on|connectable|discoverable", bluetooth},
        {{"state", "sound"}, "ring|vibrate|silent", sound},
        {{"state", "operator"}, "NAME",
            [](const Arguments& args) {
                return text_value(machine_phone_key, operator_name_value, args, "operator");
            }},
        {{"state", "signal"}, "RAW   (0 to 100, full)", signal},
        {{"state", "sms"}, "COUNT   (unread SMS)",
            [](const Arguments& args) {
                return write_count(unread_sms_key, unread_count_value, args, "sms");
            }},
        {{"state", "email"}, "COUNT   (unread e-mail)",
            [](const Arguments& args) {
                return write_count(unread_email_key, unread_count_value, args, "email");
            }},
        {{"state", "missed"}, "COUNT   (missed calls)",
            [](const Arguments& args) {
                return write_count(user_phone_key, missed_calls_value, args, "missed");
            }},
        {{"state", "tasks"}, "COUNT   (active tasks)",
            [](const Arguments& args) { return write_count(tasks_key, active_tasks_value, args, "tasks"); }},
        {{"state", "network"}, "COUNT [DESCRIPTIONS]",
            [](const Arguments& args) { return connections(network_connections_key, args, "network"); }},
        {{"state", "desktop"}, "COUNT [DESCRIPTIONS]",
            [](const Arguments& args) { return connections(desktop_connections_key, args, "desktop"); }},
        {{"state", "model"}, "NAME", model},
    };
}

} // namespace device_tool
