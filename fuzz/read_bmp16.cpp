// Feeds arbitrary bytes to the 16-bit bitmap reader, as an installed skin's picture could.
#include "gui/graphics/bitmap_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto surface = gui::read_bmp16(std::span<const std::uint8_t>(data, size));
    if (surface)
        (void)surface->row(surface->height() - 1)[surface->width() - 1];
    return 0;
}
