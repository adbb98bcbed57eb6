/*
 * Opens a host window with its renderer and keeps one streaming texture on it for the frames. open
 * comes before make_texture, because the renderer makes the texture.
 */
#include "platform/display/sdl_view.h"

namespace platform {

bool SdlView::open(const char* title, int width, int height, Uint32 window_flags)
{
    window.reset(
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, window_flags));
    if (window)
        renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
    return renderer != nullptr;
}

bool SdlView::make_texture(int width, int height)
{
    // Dropped first, so that a failed call leaves no texture of the old size behind.
    texture.reset();
    if (renderer)
        texture.reset(SDL_CreateTexture(
            renderer.get(), SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height));
    return texture != nullptr;
}

void SdlView::close()
{
    texture.reset();
    renderer.reset();
    window.reset();
}

} // namespace platform
