#include "platform/display/screen.h"
#include "platform/display/virtual_keys.h"
#include "roles/roles.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace test_roles {

// Runs in a process of its own that ends without destructors: the X and D-Bus client
// libraries that SDL loads keep allocations until the process ends, which the leak checker
// would report. Prints the first check that failed.
int show_sdl_window()
{
#define CHECK(condition)                                                                                     \
    if (!(condition)) {                                                                                      \
        std::fprintf(stderr, "failed: %s\n", #condition);                                                    \
        return 1;                                                                                            \
    }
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
    return 0;
#undef CHECK
}

} // namespace test_roles
