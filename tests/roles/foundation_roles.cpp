#include "foundation/queue_codes.h"
#include "platform/device_root.h"
#include "platform/ipc/msg_queue.h"
#include "roles/roles.h"

#include <fstream>

using namespace platform;

namespace test_roles {

// Reads one code as a running daemon would and answers with it as the exit code.
int daemon_reads_one_code()
{
    auto options = foundation::queue_options(true);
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

} // namespace test_roles
