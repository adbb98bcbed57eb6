// The references of the process benchmarks, run as a program of the root as the home screen is:
// "present" opens the full-screen display, presents one frame and waits to be ended; "sleep" is a
// bare loop of Sleep(10), what an idle loop costs before it does any work of its own.

#include "platform/display/display_kit.h"
#include "platform/sync/wait.h"

#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

int present_once()
{
    platform::DisplayParameters parameters;
    auto display = platform::Display::Create(nullptr, parameters);
    if (!display || !display->begin_frame())
        return 1;
    platform::Surface& buffer = display->back_buffer();
    for (int y = 0; y < buffer.height(); ++y)
        std::memset(buffer.row(y), 0x5A, static_cast<std::size_t>(buffer.width()) * 2);
    if (!display->present())
        return 1;
    for (;;)
        pause();
}

int sleep_loop()
{
    for (;;)
        platform::Sleep(10);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "present")
        return present_once();
    if (mode == "sleep")
        return sleep_loop();
    return 2;
}
