#include "gui/shell/bmp_writer.h"

#include <cstring>
#include <vector>

namespace gui {

BmpHeader::BmpHeader(int width, int height)
    : stride(((static_cast<std::uint32_t>(width) * 16 + 31) / 32) * 4)
    , rows(height)
{
    put16(0, 0x4D42);
    put32(2, file_size());
    put32(10, header_size);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 16);
    put32(30, 3); // BI_BITFIELDS
    put32(34, image_size());
    put32(38, 2834); // 72 dots per inch
    put32(42, 2834);
    put32(54, 0xF800);
    put32(58, 0x07E0);
    put32(62, 0x001F);
}

void BmpHeader::put16(std::size_t at, std::uint16_t value)
{
    header[at] = static_cast<std::uint8_t>(value);
    header[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void BmpHeader::put32(std::size_t at, std::uint32_t value)
{
    put16(at, static_cast<std::uint16_t>(value));
    put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

bool write_bmp(const platform::Surface& surface, foundation::Writer& out)
{
    BmpHeader header(surface.width(), surface.height());
    if (out.write(header.bytes().data(), header.bytes().size()) != header.bytes().size())
        return false;
    std::vector<std::uint8_t> row(header.row_stride(), 0);
    const std::size_t pixel_bytes = static_cast<std::size_t>(surface.width()) * 2;
    for (int y = surface.height() - 1; y >= 0; --y) {
        std::memcpy(row.data(), surface.row(y), pixel_bytes);
        if (out.write(row.data(), row.size()) != row.size())
            return false;
    }
    return true;
}

} // namespace gui
