#pragma once

// Point-to-point message queues between the processes of one root. The reader's end binds a
// socket named after the queue; every write is one connection carrying one message, so
// message boundaries and order are kept and at most dwMaxMessages wait unread.
//
// - A write fails at once (ERROR_PIPE_NOT_CONNECTED) when no reader holds the queue.
// - A write waits up to its time-out while dwMaxMessages messages wait, then fails with
//   ERROR_TIMEOUT.
// - A reader's handle can be waited on; it is signalled while a message waits.
// - A socket left by a reader that died is replaced by the next reader.

#include "platform/types.h"

#include <string>

namespace platform {

struct MSGQUEUEOPTIONS {
    DWORD dwSize = sizeof(MSGQUEUEOPTIONS);
    DWORD dwFlags = 0;
    DWORD dwMaxMessages = 0; // 0: no limit of our own (the system's backlog applies)
    DWORD cbMaxMessage = 0;
    BOOL bReadAccess = FALSE;
};
static_assert(sizeof(MSGQUEUEOPTIONS) == 20);

inline constexpr DWORD MSGQUEUE_NOPRECOMMIT = 0x00000001;
inline constexpr DWORD MSGQUEUE_ALLOW_BROKEN = 0x00000002;
inline constexpr DWORD MSGQUEUE_MSGALERT = 0x00000001; // flag of a read message

// Null on failure. A second reader of a name that a live reader holds fails with
// ERROR_ALREADY_EXISTS.
HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS* options);
BOOL WriteMsgQueue(HANDLE queue, const void* data, DWORD size, DWORD timeout_ms, DWORD flags);
BOOL ReadMsgQueue(HANDLE queue, void* buffer, DWORD size, DWORD* read, DWORD timeout_ms, DWORD* flags);
BOOL CloseMsgQueue(HANDLE queue);

// The name a queue handle was made with, and whether it is a reader (for the power manager).
std::u16string msg_queue_name(HANDLE queue);
bool msg_queue_is_reader(HANDLE queue);

// Writes one message to the named queue's reader without a handle of one's own.
bool write_named_msg_queue(std::u16string_view name, const void* data, DWORD size, DWORD timeout_ms);

} // namespace platform
