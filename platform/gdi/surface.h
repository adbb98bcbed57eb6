#pragma once

// Pixel surfaces of the display kit: 16-bit RGB565 pixels, rows top to bottom, each row padded
// to 4 bytes. A memory surface is plain memory; a GDI surface is a bit-field DIB section with
// masks F800/07E0/001F selected into its own memory device context.

#include "platform/types.h"

#include <cstdint>
#include <memory>

namespace platform {

class Surface {
public:
    virtual ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return columns; }
    int height() const { return rows; }
    // Bytes from one row to the next.
    int pitch() const { return stride; }
    std::uint16_t* pixels() const { return pixel_memory; }

    // The first pixel of row y; callers keep y inside the surface.
    std::uint16_t* row(int y) const
    {
        return reinterpret_cast<std::uint16_t*>(
            reinterpret_cast<std::uint8_t*>(pixel_memory) + static_cast<std::ptrdiff_t>(y) * stride);
    }

protected:
    // Allocates zeroed pixels of the padded size; pixels() is null when memory is short.
    Surface(int width, int height);
    // Wraps pixels owned by someone else.
    Surface(int width, int height, int pitch, std::uint16_t* pixels);

private:
    int columns = 0;
    int rows = 0;
    int stride = 0;
    std::uint16_t* pixel_memory = nullptr;
    std::unique_ptr<std::uint16_t[]> owned;
};

// Row pitch of a memory surface: two bytes a pixel, rounded up to 4.
constexpr int surface_pitch(int width)
{
    return (2 * width + 3) & ~3;
}

// The largest side of a surface the host makes; larger requests are refused like a failed
// allocation on the device.
inline constexpr int max_surface_side = 16384;

// A new memory surface with zeroed pixels, or null when the size is zero or negative, too
// large, or memory is short (switch "CreateMemorySurface").
std::unique_ptr<Surface> create_memory_surface(int width, int height);

// A surface over pixels that the caller owns and keeps alive.
std::unique_ptr<Surface> wrap_surface(int width, int height, int pitch, std::uint16_t* pixels);

class GdiSurface final : public Surface {
public:
    ~GdiSurface() override;

    // The memory device context that draws into this surface's pixels.
    HDC dc() const { return memory_dc; }

private:
    friend std::unique_ptr<GdiSurface> create_gdi_surface(int width, int height);
    GdiSurface(int width, int height);

    HDC memory_dc = nullptr;
};

// A new GDI surface with zeroed pixels and its own device context, or null like
// create_memory_surface (switch "CreateDIBSection").
std::unique_ptr<GdiSurface> create_gdi_surface(int width, int height);

} // namespace platform
