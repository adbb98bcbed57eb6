/*
 * Gives one form a tap at (30, 20) and an F3 key in two runs, one in a real SDL window and one
 * headless, and requires both to end on the same pixels. The SDL run happens in a child process,
 * so its frame travels back as sdl.png under the device root, which the parent decodes. Both runs
 * go through run_fixture, which returns an empty string on success and a short reason otherwise.
 */
#include "platform/display/png_file.h"
#include "platform/display/virtual_keys.h"
#include "platform/host_settings.h"
#include "platform/sync/wait.h"
#include "shell_fixture.h"
#include "support/child_process.h"
#include "support/private_x_server.h"

#include <SDL.h>
#include <chrono>
#include <fstream>

namespace {

class SdlApplicationTest : public test::ShellTest {
protected:
    // Runs the fixture application in full screen until the form took a tap and a key, then
    // gives the last presented frame.
    template<typename Input> std::string run_fixture(Input&& send_input, platform::Frame& frame)
    {
        start();
        app->push_form(*form_a, gui::Overlay::no, gui::Animate::no);
        app->enter_windowed(false);
        app->enter_fullscreen(0);
        if (app->game().display() == nullptr)
            return "no display";
        app->game().frame_tick(false);
        send_input();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A tap counts as two pointer records, press and release, while one key record is enough.
        // The deadline turns lost input into a named failure instead of a hang.
        while ((form_a->pointer.size() < 2 || form_a->keys.empty())
            && std::chrono::steady_clock::now() < until) {
            pump();
            app->game().frame_tick(false);
            platform::Sleep(5);
        }
        // The loop above may stop right after the last event was recorded, so further frames run
        // before the picture is taken.
        for (int i = 0; i < 3; ++i)
            app->game().frame_tick(false);
        if (form_a->pointer.size() < 2)
            return "no tap";
        // SDLK_F3 in the child and VK_F3 in the headless run must both reach the form as 58.
        if (form_a->keys.empty() || form_a->keys[0].key_code != 58)
            return "no key";
        frame = platform::Screen::instance().last_frame();
        return {};
    }

    // In a child that ends with _exit: SDL's client libraries keep allocations to the end.
    std::string run_sdl_child(const std::string& display)
    {
        return test_support::failure_in_child([&] {
            // SDL reads these when it opens its video and renderer, so they are set before
            // run_fixture starts the application.
            setenv("DISPLAY", display.c_str(), 1);
            setenv("CORVANE_DISPLAY", "sdl", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
            platform::set_host_setting("display_scale", "1");
            platform::Frame frame;
            std::string failure = run_fixture(
                [] {
                    SDL_Event events[4] = {};
                    events[0].type = SDL_MOUSEBUTTONDOWN;
                    events[0].button.button = SDL_BUTTON_LEFT;
                    events[0].button.x = 30;
                    events[0].button.y = 20;
                    // The copy keeps button and position, so press and release form a tap on one
                    // spot.
                    events[1] = events[0];
                    events[1].type = SDL_MOUSEBUTTONUP;
                    events[2].type = SDL_KEYDOWN;
                    events[2].key.keysym.sym = SDLK_F3;
                    events[3] = events[2];
                    events[3].type = SDL_KEYUP;
                    // SDL_PushEvent copies the event into its queue, so the local array may end
                    // with this lambda.
                    for (auto& event : events)
                        SDL_PushEvent(&event);
                },
                frame);
            // Without this check, a run on another backend could match the headless frame and
            // prove nothing about SDL.
            if (failure.empty() && platform::Screen::instance().backend_kind() != platform::BackendKind::sdl)
                failure = "not sdl";
            if (failure.empty() && !platform::write_png(frame, device_root.host("sdl.png")))
                failure = "png";
            return failure;
        });
    }
};

TEST_F(SdlApplicationTest, real_window_takes_a_tap_and_a_key_and_shows_the_headless_frame)
{
    test_support::PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no X server can be started";
    // The child runs first, before this process has a screen of its own.
    std::string failure = run_sdl_child(x.display());
    // Stops here on a child failure, as sdl.png is written only when every earlier step succeeded.
    ASSERT_EQ(failure, "");

    setenv("CORVANE_DISPLAY", "headless", 1);
    platform::Frame headless;
    ASSERT_EQ(run_fixture(
                  [] {
                      auto& screen = platform::Screen::instance();
                      screen.inject(platform::InputEvent::stylus(platform::InputKind::stylus_down, 30, 20));
                      screen.inject(platform::InputEvent::stylus(platform::InputKind::stylus_up, 30, 20));
                      screen.inject(
                          platform::InputEvent::key_event(platform::InputKind::key_down, platform::VK_F3));
                      screen.inject(
                          platform::InputEvent::key_event(platform::InputKind::key_up, platform::VK_F3));
                  },
                  headless),
        "");
    std::ifstream in(device_root.host("sdl.png"), std::ios::binary);
    std::string bytes {std::istreambuf_iterator<char>(in), {}};
    platform::Frame shown = platform::decode_png(bytes);
    ASSERT_EQ(shown.width, headless.width);
    ASSERT_EQ(shown.height, headless.height);
    // Compared as a plain condition, so a mismatch does not print both pixel buffers.
    EXPECT_TRUE(shown.pixels == headless.pixels);
}

} // namespace
