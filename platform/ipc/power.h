#pragma once

// The simulated power manager. Readers of message queues register for notifications; every
// change of the host power state (from the device tool, or the power key of the display)
// writes a POWER_BROADCAST record into each registered queue. Unattended-mode requests
// (PowerPolicyNotify) are counted so that tests and the device tool can read them back.

#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr DWORD PBT_TRANSITION = 0x00000001;
inline constexpr DWORD PBT_RESUME = 0x00000002;
inline constexpr DWORD PBT_POWERSTATUSCHANGE = 0x00000004;
inline constexpr DWORD PBT_POWERINFOCHANGE = 0x00000008;

inline constexpr DWORD POWER_STATE_ON = 0x00010000;
inline constexpr DWORD POWER_STATE_OFF = 0x00020000;
inline constexpr DWORD POWER_STATE_CRITICAL = 0x00040000;
inline constexpr DWORD POWER_STATE_BOOT = 0x00080000;
inline constexpr DWORD POWER_STATE_IDLE = 0x00100000;
inline constexpr DWORD POWER_STATE_SUSPEND = 0x00200000;
inline constexpr DWORD POWER_STATE_UNATTENDED = 0x00400000;
inline constexpr DWORD POWER_STATE_RESET = 0x00800000;
inline constexpr DWORD POWER_STATE_USERIDLE = 0x01000000;
inline constexpr DWORD POWER_STATE_PASSWORD = 0x10000000;

inline constexpr DWORD POWER_NOTIFY_ALL = 0xFFFFFFFF;
inline constexpr DWORD PPN_UNATTENDEDMODE = 3;

// The record's fixed part; the state name (UTF-16 with its terminator, Length bytes) follows.
struct POWER_BROADCAST {
    DWORD Message = 0;
    DWORD Flags = 0;
    DWORD Length = 0;
};

// Registers a reader's queue; null for a handle that is not a queue reader. The registration
// ends with StopPowerNotifications or when the reader's process dies.
HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
BOOL StopPowerNotifications(HANDLE registration);

BOOL PowerPolicyNotify(DWORD message, DWORD data);

// The host power states and the broadcast each one makes.
enum class PowerState { on, display_off, suspend, resume };

std::optional<PowerState> parse_power_state(std::string_view name); // "on", "display-off", ...
std::string power_state_name(PowerState state);

// Records the new state and broadcasts it; returns the number of queues that received it.
int set_power_state(PowerState state);
PowerState current_power_state();

// True while the power state is display-off or suspend: the screen shows black and drops input.
bool display_is_dark();

// How often unattended mode was asked for (data 1) and given back (data 0).
struct UnattendedRequests {
    int on = 0;
    int off = 0;
};
UnattendedRequests unattended_requests();

} // namespace platform
