// The power daemon: runs beside the home screen from the device's start until told to end.

#include "daemon/daemon.h"
#include "platform/device_root.h"
#include "platform/utf16.h"

int main(int argc, char** argv)
{
    platform::require_usable_device_root();
    std::u16string command_line = argc > 1 ? platform::utf8_to_utf16(argv[1]) : std::u16string();
    return wakeward::Daemon::win_main(command_line);
}
