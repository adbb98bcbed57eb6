/*
 * Maps queue codes to names by table position and fills one option record for both queue ends,
 * which differ only in the read flag.
 */
#include "foundation/queue_codes.h"

namespace foundation {

const char* queue_code_name(int code)
{
    static const char* const names[]
        = {"MESSAGE_EXIT", "MESSAGE_RUN", "MESSAGE_RUNLOCK", "MESSAGE_RUNLOCKDONE", "MESSAGE_RUNLOCKEXIT",
            "MESSAGE_RUNTOUCH", "MESSAGE_RUNLOCKUP", "MESSAGE_CLOSE"};
    if (code < MESSAGE_EXIT || code > MESSAGE_CLOSE)
        return nullptr;
    // Names stand in code order: 13 gives entry 0, 20 gives entry 7.
    return names[code - MESSAGE_EXIT];
}

platform::MSGQUEUEOPTIONS queue_options(QueueEnd end)
{
    platform::MSGQUEUEOPTIONS options;
    options.dwSize = 20;
    options.dwFlags = 0;
    options.dwMaxMessages = 10;
    options.cbMaxMessage = 274;
    options.bReadAccess = end == QueueEnd::reader ? platform::TRUE : platform::FALSE;
    return options;
}

} // namespace foundation
