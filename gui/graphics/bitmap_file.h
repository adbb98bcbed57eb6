#pragma once

// 16-bit ".bmp" files: reading them into surfaces and into pictures.

#include "foundation/stream.h"
#include "gui/graphics/picture.h"
#include "platform/gdi/surface.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gui {

// Sides beyond this are not pictures a phone skin can hold.
inline constexpr int max_bitmap_side = 4096;

// The pixels of a 16-bit bitmap, or null when the stream does not hold one: the bit depth is
// not 16, a side is 0 or beyond max_bitmap_side, or the pixel offset lies inside the headers.
// The 16-bit values are taken as RGB565 as they stand. Rows missing at the end of a short
// stream stay zero.
std::unique_ptr<platform::Surface> read_bmp16(foundation::Reader& reader);
std::unique_ptr<platform::Surface> read_bmp16(std::span<const std::uint8_t> bytes);

// The picture of the file name + ".bmp" over the whole bitmap, or the default picture (with a
// log line) when the file cannot be used.
Picture load_565(const std::u16string& name);
// The same, reading the file through the caller's buffer, which a run of loads shares.
Picture load_565(const std::u16string& name, std::vector<std::uint8_t>& buffer);

} // namespace gui
