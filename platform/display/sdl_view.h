#pragma once

// The SDL objects that show the screen on the host: a window, its renderer and an RGB565
// streaming texture the frames are uploaded to. They go in the reverse order of their making,
// the texture first. Shared by the sdl backend and the display benchmark, so that what is
// measured is what the program shows through.

#include <SDL.h>
#include <memory>

namespace platform {

struct SdlDestroy {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

struct SdlView {
    // Declared in the order of making: they go in reverse.
    std::unique_ptr<SDL_Window, SdlDestroy> window;
    std::unique_ptr<SDL_Renderer, SdlDestroy> renderer;
    std::unique_ptr<SDL_Texture, SdlDestroy> texture;

    // Opens a centred window of the size with its renderer; false (SDL_GetError tells why)
    // when either cannot be made. SDL's video must be initialised.
    bool open(const char* title, int width, int height, Uint32 window_flags);

    // Replaces the texture with one of width x height RGB565 pixels.
    bool make_texture(int width, int height);

    // Destroys what was made, texture first.
    void close();
};

} // namespace platform
