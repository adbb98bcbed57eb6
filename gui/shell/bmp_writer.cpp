/*
 * Writes a surface as a bitmap, header first and then the rows from last to first, and gives up at
 * the first short write.
 */
#include "gui/shell/bmp_writer.h"

#include "platform/gdi/bmp_header.h"

#include <cstring>
#include <vector>

namespace gui {

bool write_bmp(const platform::Surface& surface, foundation::Writer& out)
{
    const auto header = platform::BmpHeader::rgb565(surface.width(), surface.height());
    const auto header_bytes = header.bytes();
    if (out.write(header_bytes.data(), header_bytes.size()) != header_bytes.size())
        return false;
    // Only the first width * 2 bytes are overwritten, so the padding stays zero: 3 pixels fill 6
    // bytes of an 8-byte row.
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
