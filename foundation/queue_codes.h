#pragma once

// The queue between the two programs: its name, its options and the one-byte codes.

#include "platform/ipc/msg_queue.h"

#include <cstdint>

namespace foundation {

inline constexpr const char16_t* corvane_queue = u"Hemlo/Corvane";

inline constexpr int MESSAGE_EXIT = 13;
inline constexpr int MESSAGE_RUN = 14;
inline constexpr int MESSAGE_RUNLOCK = 15;
inline constexpr int MESSAGE_RUNLOCKDONE = 16;
inline constexpr int MESSAGE_RUNLOCKEXIT = 17;
inline constexpr int MESSAGE_RUNTOUCH = 18;
inline constexpr int MESSAGE_RUNLOCKUP = 19;
inline constexpr int MESSAGE_CLOSE = 20;

// The name the daemon logs for a code, or null for a code outside 13 to 20.
const char* queue_code_name(int code);

enum class QueueEnd : std::uint8_t { writer, reader };

// Both ends use these: 10 messages of at most 274 bytes.
platform::MSGQUEUEOPTIONS queue_options(QueueEnd end);

} // namespace foundation
