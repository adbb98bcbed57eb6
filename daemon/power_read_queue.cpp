/*
 * Owns a message queue that carries both one-byte codes and power broadcasts, and reduces each
 * record read to one code or 0. Creation opens the queue first, because the power registration
 * needs its handle. Reading then tells the two kinds of record apart by length alone. Of the
 * broadcasts, suspend and unattended mode give codes, and the rest are written to the log by bit
 * name.
 */
#include "daemon/power_read_queue.h"

#include "foundation/date_time.h"
#include "foundation/log.h"
#include "foundation/queue_codes.h"
#include "platform/ipc/power.h"
#include "platform/little_endian.h"

#include <array>
#include <cstdint>

namespace wakeward {

using namespace platform;

namespace {

constexpr DWORD read_timeout_ms = 1000;
constexpr std::size_t read_buffer_bytes = 536;
// Message, Flags and Length: anything shorter is no broadcast.
constexpr DWORD least_broadcast_bytes = 16;

struct NamedBit {
    DWORD bit;
    const char* name;
};

constexpr std::array<NamedBit, 5> message_bits {{
    {PBT_TRANSITION, "PBT_TRANSITION"},
    {PBT_RESUME, "PBT_RESUME"},
    {PBT_POWERSTATUSCHANGE, "PBT_POWERSTATUSCHANGE"},
    {PBT_POWERINFOCHANGE, "PBT_POWERINFOCHANGE"},
    {0x100, "PBT_SUSPENDKEYPRESSED "},
}};
// The five bits of the table together: 1, 2, 4, 8 and 0x100. A message of 0x12 therefore logs
// PBT_RESUME and then M=16 for the bit left over.
constexpr DWORD message_bits_named = 0x10F;

constexpr std::array<NamedBit, 8> flag_bits {{
    {POWER_STATE_ON, "POWER_STATE_ON "},
    {POWER_STATE_OFF, "POWER_STATE_OFF "},
    {POWER_STATE_CRITICAL, "POWER_STATE_CRITICAL "},
    {POWER_STATE_BOOT, "POWER_STATE_BOOT "},
    {POWER_STATE_IDLE, "POWER_STATE_IDLE "},
    {POWER_STATE_RESET, "POWER_STATE_RESET "},
    {POWER_STATE_USERIDLE, "POWER_STATE_USERIDLE "},
    {POWER_STATE_PASSWORD, "POWER_STATE_PASSWORD "},
}};
// The flag bits without a name (those above, SUSPEND and UNATTENDED taken out).
constexpr DWORD flag_bits_unnamed = 0xEE00FFFF;

void log_broadcast(DWORD message, DWORD flags)
{
    auto& log = foundation::get_log();
    for (const auto& named : message_bits)
        if (message & named.bit)
            log << named.name;
    if (DWORD rest = message & ~message_bits_named; rest != 0)
        log << "M=" << static_cast<int>(rest) << " ";
    for (const auto& named : flag_bits)
        if (flags & named.bit)
            log << named.name;
    if (DWORD rest = flags & flag_bits_unnamed; rest != 0)
        log << "F=" << static_cast<int>(rest) << " ";
    log << "\n";
}

} // namespace

PowerReadQueue::PowerReadQueue(const std::u16string& name)
    : name(name)
{
}

PowerReadQueue::~PowerReadQueue()
{
    release_queue();
}

void PowerReadQueue::release_queue()
{
    // Covers a queue never made as well as one whose creation failed; after the reset a second
    // call does nothing.
    if (queue && *queue && *queue != INVALID_HANDLE_VALUE)
        CloseMsgQueue(*queue);
    queue.reset();
}

bool PowerReadQueue::create_read_queue()
{
    auto& log = foundation::get_log();
    log << "create read_queue begin\n";
    options = foundation::queue_options(foundation::QueueEnd::reader);
    // The old handle is closed before its pointer is replaced, so creating again does not leak it.
    release_queue();
    queue = std::make_unique<HANDLE>(CreateMsgQueue(name.c_str(), &options));
    if (*queue) {
        log << "create read_queue end true\n";
        return true;
    }
    // The pointer now holds a null handle, so queue_handle() gives null and read_message returns 0
    // at once.
    log << "create read_queue end false CreateMsgQueue\n";
    return false;
}

bool PowerReadQueue::create()
{
    if (!create_read_queue())
        return false;
    stop_power_notifications();
    notifications = std::make_unique<HANDLE>(RequestPowerNotifications(*queue, POWER_NOTIFY_ALL));
    // A failed registration leaves the queue itself open, with its handle still available.
    if (!*notifications) {
        foundation::get_log() << "create read_queue end false RequestPowerNotifications\n";
        return false;
    }
    return true;
}

void PowerReadQueue::stop_power_notifications()
{
    if (notifications && *notifications && *notifications != INVALID_HANDLE_VALUE)
        StopPowerNotifications(*notifications);
    notifications.reset();
}

int PowerReadQueue::read_message()
{
    std::array<std::uint8_t, read_buffer_bytes> buffer {};
    DWORD read = 0;
    DWORD flags = 0;
    // Blocks for up to read_timeout_ms when the queue is empty; a timeout and a failed read both
    // end as 0.
    if (!queue || !*queue
        || !ReadMsgQueue(
            *queue, buffer.data(), static_cast<DWORD>(buffer.size()), &read, read_timeout_ms, &flags))
        return 0;
    // A single byte is the code itself, so codes sent this way range from 0 to 255, and a 0 looks
    // like no message.
    if (read == 1)
        return buffer[0];
    if (read < least_broadcast_bytes)
        return 0;
    // The broadcast starts with Message at offset 0 and Flags at offset 4, both little-endian.
    DWORD message = read_le32(buffer.data());
    DWORD power_flags = read_le32(buffer.data() + 4);
    auto& log = foundation::get_log();
    log << foundation::DateTime::time_text_seconds(foundation::DateTime::now()) << " ";
    // Suspend is tested first, so a broadcast with both flags set gives MESSAGE_RUNLOCKUP.
    if (power_flags & POWER_STATE_SUSPEND) {
        log << "read_message POWER_STATE_SUSPEND\n";
        return foundation::MESSAGE_RUNLOCKUP;
    }
    if (power_flags & POWER_STATE_UNATTENDED) {
        log << "read_message MESSAGE_RUNLOCK\n";
        return foundation::MESSAGE_RUNLOCK;
    }
    log_broadcast(message, power_flags);
    return 0;
}

} // namespace wakeward
