#pragma once

#include "platform/gdi/key_colour.h"

#include <cstdint>

namespace gui {

// The transparent key of pictures and caches; GDI text drawing knows it too.
using platform::key_colour;
// The bit that marks pixels written by text and icon drawing.
inline constexpr std::uint16_t text_flag = 0x0020;

struct Colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    friend constexpr bool operator==(Colour, Colour) = default;
};

constexpr std::uint16_t pack565(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

constexpr std::uint16_t pack565(Colour c)
{
    return pack565(c.r, c.g, c.b);
}

} // namespace gui
