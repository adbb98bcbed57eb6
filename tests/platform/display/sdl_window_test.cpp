#include "platform/display/screen.h"
#include "platform/display/virtual_keys.h"
#include "platform/host_settings.h"
#include "platform/ui/ui_test_support.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// A private X server for the one test that opens a real window; none when Xvfb is missing.
class PrivateXServer {
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        const char* argv[]
            = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr};
        if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid = -1;
        close(fds[1]);
        char buffer[16] = {};
        ssize_t n = pid > 0 ? read(fds[0], buffer, sizeof buffer - 1) : 0;
        close(fds[0]);
        if (n > 0)
            display = ":" + std::string(buffer, static_cast<std::size_t>(n - (buffer[n - 1] == '\n')));
    }
    ~PrivateXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string display;

private:
    pid_t pid = -1;
};

// Runs in a child process that ends with _exit: the X and D-Bus client libraries that SDL
// loads keep allocations until the process ends, which the leak checker would report.
std::string run_sdl_window()
{
#define CHECK(condition)                                                                                     \
    if (!(condition))                                                                                        \
        return #condition;
    Screen screen(BackendKind::sdl);
    std::mutex lock;
    std::vector<InputEvent> got;
    screen.set_input_sink([&](const InputEvent& event) {
        // The window's own focus changes may arrive in between.
        std::lock_guard guard(lock);
        if (event.is_stylus() || event.kind == InputKind::key_down)
            got.push_back(event);
    });
    std::vector<std::uint16_t> pixels(240 * 320, 0x07E0);
    screen.present(pixels.data(), 480, 240, 320);
    CHECK(screen.backend_kind() == BackendKind::sdl);

    SDL_Event events[4] = {};
    events[0].type = SDL_MOUSEBUTTONDOWN;
    events[0].button.button = SDL_BUTTON_LEFT;
    events[0].button.x = 100;
    events[0].button.y = 60;
    events[1].type = SDL_MOUSEMOTION; // Hovering without a button is no stylus move...
    events[1].motion.x = 10;
    events[2].type = SDL_MOUSEBUTTONUP;
    events[2].button.button = SDL_BUTTON_LEFT;
    events[2].button.x = 102;
    events[2].button.y = 62;
    events[3].type = SDL_KEYDOWN;
    events[3].key.keysym.sym = SDLK_F3;
    for (auto& event : events)
        SDL_PushEvent(&event);
    SDL_Event hover {};
    hover.type = SDL_MOUSEMOTION; // ...after the release either.
    SDL_PushEvent(&hover);

    for (int i = 0; i < 300; ++i) {
        {
            std::lock_guard guard(lock);
            if (got.size() >= 4)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard guard(lock);
    CHECK(got.size() >= 4u);
    CHECK(got[0].kind == InputKind::stylus_down);
    CHECK(got[0].x == 50); // Window pixels at scale 2.
    CHECK(got[0].y == 30);
    CHECK(got[1].kind == InputKind::stylus_move);
    CHECK(got[2].kind == InputKind::stylus_up);
    CHECK(got[3].kind == InputKind::key_down);
    CHECK(got[3].key == VK_F3);
    CHECK(screen.last_frame().at(0, 0) == 0x07E0);
    return {};
#undef CHECK
}

} // namespace

TEST_F(UiTest, sdl_window_shows_frames_and_turns_host_input_into_phone_input)
{
    PrivateXServer x;
    if (x.display.empty())
        GTEST_SKIP() << "no X server can be started";
    setenv("DISPLAY", x.display.c_str(), 1);
    set_host_setting("display_scale", "2");
    setenv("SDL_RENDER_DRIVER", "software", 1);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string failure = run_sdl_window();
        [[maybe_unused]] auto n = write(fds[1], failure.data(), failure.size());
        _exit(failure.empty() ? 0 : 1);
    }
    close(fds[1]);
    char buffer[256] = {};
    ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::string(buffer, n > 0 ? n : 0);
}
