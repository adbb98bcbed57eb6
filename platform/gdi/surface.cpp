/*
 * Makes pixel surfaces in three ways: over zeroed memory of their own, over a caller's pixels, or
 * with a memory device context attached. The two allocating factories check the size before
 * constructing and the pixel pointer afterwards, because the constructor reports short memory only
 * by leaving that pointer null. Both failures become null with ERROR_NOT_ENOUGH_MEMORY, while
 * wrap_surface refuses bad arguments without setting an error.
 */
#include "platform/gdi/surface.h"

#include "platform/fail_switch.h"
#include "platform/gdi/device_context.h"

#include <new>

namespace platform {

namespace {

bool acceptable_size(int width, int height)
{
    return width > 0 && height > 0 && width <= max_surface_side && height <= max_surface_side;
}

} // namespace

Surface::Surface(int width, int height)
    : columns(width)
    , rows(height)
    , stride(surface_pitch(width))
{
    // The pitch counts bytes and the array 16-bit units: width 3 gives a pitch of 8, so 4 units a
    // row, the last one padding.
    const std::size_t units = static_cast<std::size_t>(stride / 2) * static_cast<std::size_t>(height);
    owned.reset(new (std::nothrow) std::uint16_t[units]());
    pixel_memory = owned.get();
}

// Leaves owned empty, so destroying the surface does not free the caller's pixels.
Surface::Surface(int width, int height, int pitch, std::uint16_t* pixels)
    : columns(width)
    , rows(height)
    , stride(pitch)
    , pixel_memory(pixels)
{
}

Surface::~Surface() = default;

namespace {

// Opens the protected constructors of Surface to make_unique.
class MemorySurface final : public Surface {
public:
    MemorySurface(int width, int height)
        : Surface(width, height)
    {
    }
    MemorySurface(int width, int height, int pitch, std::uint16_t* pixels)
        : Surface(width, height, pitch, pixels)
    {
    }
};

} // namespace

std::unique_ptr<Surface> create_memory_surface(int width, int height)
{
    if (!acceptable_size(width, height) || should_fail("CreateMemorySurface")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto surface = std::make_unique<MemorySurface>(width, height);
    if (!surface->pixels()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return surface;
}

std::unique_ptr<Surface> wrap_surface(int width, int height, int pitch, std::uint16_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels || pitch < 2 * width)
        return nullptr;
    return std::make_unique<MemorySurface>(width, height, pitch, pixels);
}

GdiSurface::GdiSurface(int width, int height)
    : Surface(width, height)
{
}

GdiSurface::~GdiSurface()
{
    // Runs before the base class frees the pixels, so the context goes while the memory it draws
    // into still exists.
    delete_memory_dc(memory_dc);
}

std::unique_ptr<GdiSurface> create_gdi_surface(int width, int height)
{
    if (!acceptable_size(width, height) || should_fail("CreateDIBSection")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_ptr<GdiSurface> surface(new GdiSurface(width, height));
    if (!surface->pixels()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    surface->memory_dc = create_memory_dc(*surface);
    return surface;
}

} // namespace platform
