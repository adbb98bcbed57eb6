#include "foundation/msg_queue_writer.h"
#include "foundation/queue_codes.h"
#include "foundation/registry.h"
#include "platform/device_root.h"
#include "platform/ipc/msg_queue.h"
#include "roles/roles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace platform;

namespace test_roles {

// Reads one code as a running daemon would and answers with it as the exit code.
int daemon_reads_one_code()
{
    auto options = foundation::queue_options(foundation::QueueEnd::reader);
    HANDLE queue = CreateMsgQueue(foundation::corvane_queue, &options);
    if (!queue)
        return 200;
    std::ofstream(device_root() / "reading") << "1";
    BYTE buffer[536];
    DWORD read = 0, flags = 0;
    if (!ReadMsgQueue(queue, buffer, sizeof buffer, &read, 10000, &flags) || read != 1)
        return 201;
    return buffer[0];
}

// Sets the "Log" switch to LOG_SWITCH, as another program of the device would.
int set_log_switch()
{
    const char* value = std::getenv("LOG_SWITCH");
    if (value == nullptr)
        return 1;
    return foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", std::atoi(value)) ? 0
                                                                                                        : 2;
}

// Writes WRITE_COUNT close codes, each with a writer of its own as every sender does, and
// prints how many of them were delivered.
int write_close_codes()
{
    const char* count = std::getenv("WRITE_COUNT");
    int delivered = 0;
    for (int i = 0, n = count ? std::atoi(count) : 0; i < n; ++i) {
        foundation::MsgQueueWriter writer(foundation::corvane_queue);
        if (writer.create_write_queue() && writer.write_message(foundation::MESSAGE_CLOSE))
            ++delivered;
    }
    std::printf("delivered=%d\n", delivered);
    return 0;
}

} // namespace test_roles
