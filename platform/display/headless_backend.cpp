#include "platform/display/display_backend.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// Frames stay with the screen, which keeps the last one for tests and screenshots; input
// comes only from injection.
class HeadlessBackend final : public DisplayBackend {
public:
    BackendKind kind() const override { return BackendKind::headless; }
    void show(const Frame&) override { }
    int show_message_box(const std::string&, const std::string&, const std::vector<DialogButton>&) override
    {
        return -1;
    }
};

bool display_server_reachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

BackendKind chosen_backend_kind()
{
    const char* env = std::getenv("CORVANE_DISPLAY");
    std::string_view choice = env ? env : "";
    if (choice == "headless")
        return BackendKind::headless;
    if (choice == "sdl")
        return BackendKind::sdl;
    return display_server_reachable() ? BackendKind::sdl : BackendKind::headless;
}

std::unique_ptr<DisplayBackend> make_headless_backend()
{
    return std::make_unique<HeadlessBackend>();
}

} // namespace platform
