#include "platform/host_settings.h"
#include "support/child_process.h"
#include "support/private_x_server.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>

using namespace platform;

// The window itself is shown by the role show_sdl_window, in a process of its own.
TEST(SdlWindow, shows_frames_and_turns_host_input_into_phone_input)
{
    test_support::PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no X server can be started";
    test_support::TempDeviceRoot root;
    set_host_setting("display_scale", "2");
    auto role = test_support::run_role(
        "show_sdl_window", root.path(), {"DISPLAY=" + x.display(), "SDL_RENDER_DRIVER=software"});
    EXPECT_EQ(role.exit_code, 0) << role.output;
}
