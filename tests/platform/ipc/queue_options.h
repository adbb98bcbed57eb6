#pragma once

#include "platform/ipc/msg_queue.h"

// The options both ends of the programs' queue use: 10 messages of at most 274 bytes.
inline platform::MSGQUEUEOPTIONS test_queue_options(platform::BOOL read)
{
    platform::MSGQUEUEOPTIONS options;
    options.dwMaxMessages = 10;
    options.cbMaxMessage = 274;
    options.bReadAccess = read;
    return options;
}
