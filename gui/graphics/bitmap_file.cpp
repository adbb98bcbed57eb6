/*
 * Turns 16-bit BMP data from a stream, a memory block or a named file into a memory surface, and
 * load_565 wraps that surface in a picture. The headers are read and checked first, then the gap
 * up to the pixel data is skipped, then the rows are read one by one in file order, so the stream
 * is only ever consumed forwards. The span overload and load_565 both end in the Reader overload.
 * Null means unusable headers or no surface, while a stream that stops early still yields a
 * surface.
 */
#include "gui/graphics/bitmap_file.h"

#include "foundation/file.h"
#include "gui/graphics/diagnostics.h"
#include "platform/gdi/bmp_header.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gui {

namespace {

// Reads as much as the stream gives; what it does not give stays zero.
std::size_t read_fully(foundation::Reader& reader, std::uint8_t* destination, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const std::size_t got = reader.read(destination + done, n - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool skip_fully(foundation::Reader& reader, std::uint64_t n)
{
    while (n > 0) {
        // Steps of at most 1 MiB keep the 64-bit count within std::size_t. A skip that makes no
        // progress counts as the end of the stream.
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 20));
        const std::size_t got = reader.skip(step);
        if (got == 0)
            return false;
        n -= got;
    }
    return true;
}

// Does not own the bytes, so the memory behind the span must outlive the reader.
class SpanReader final : public foundation::Reader {
public:
    explicit SpanReader(std::span<const std::uint8_t> source)
        : bytes(source)
    {
    }
    std::size_t read(void* destination, std::size_t n) override
    {
        // position never passes bytes.size(), because read and skip clamp to what remains and seek
        // refuses larger offsets, so the subtraction cannot wrap. At the end n becomes 0, which
        // read_fully takes as the end of the stream.
        n = std::min(n, bytes.size() - position);
        if (n > 0)
            std::memcpy(destination, bytes.data() + position, n);
        position += n;
        return n;
    }
    std::size_t skip(std::size_t n) override
    {
        n = std::min(n, bytes.size() - position);
        position += n;
        return n;
    }
    bool is_open() const override { return true; }
    std::size_t size() const override { return bytes.size(); }
    bool seek(std::int64_t offset) override
    {
        if (offset < 0 || static_cast<std::uint64_t>(offset) > bytes.size())
            return false;
        position = static_cast<std::size_t>(offset);
        return true;
    }
    std::size_t tell() const override { return position; }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

} // namespace

std::unique_ptr<platform::Surface> read_bmp16(foundation::Reader& reader)
{
    constexpr std::size_t headers_size = platform::BmpHeader::headers_size;
    std::uint8_t headers[headers_size] = {};
    const std::size_t got = read_fully(reader, headers, headers_size);
    const platform::BmpHeader header
        = platform::BmpHeader::parse(std::span<const std::uint8_t>(headers, got));
    const std::uint32_t pixel_offset = header.pixel_offset;
    // In 64 bits std::abs can take the most negative 32-bit height without overflow.
    const std::int64_t width = header.width;
    const std::int64_t height = header.height;
    // The headers come from files a user installs: every size is checked before it is used.
    if (header.bits_per_pixel != 16 || width <= 0 || width > max_bitmap_side || height == 0
        || std::abs(height) > max_bitmap_side || pixel_offset < headers_size)
        return nullptr;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(std::abs(height));
    auto surface = platform::create_memory_surface(w, h);
    if (!surface)
        return nullptr;
    // A short stream leaves the rest of the zeroed surface as it is.
    if (got < headers_size || !skip_fully(reader, pixel_offset - headers_size))
        return surface;

    // BMP rows are padded to a multiple of four bytes: at width 3 a row has 6 bytes of pixels and
    // 2 of padding, skipped after each row.
    const std::uint64_t stride = header.row_stride();
    const std::size_t row_bytes = 2 * static_cast<std::size_t>(w);
    std::vector<std::uint8_t> bytes(row_bytes);
    for (int k = 0; k < h; ++k) {
        const std::size_t read = read_fully(reader, bytes.data(), row_bytes);
        // A positive height means the file stores its bottom row first, a negative one its top row
        // first.
        std::uint16_t* row = surface->row(height < 0 ? k : h - 1 - k);
        // When a row is cut short, its complete pixels are kept and an odd last byte is dropped: 5
        // bytes give 2 pixels.
        for (std::size_t i = 0; i + 1 < read; i += 2)
            row[i / 2] = platform::read_le16(bytes.data() + i);
        if (read < row_bytes || !skip_fully(reader, stride - row_bytes))
            break;
    }
    return surface;
}

std::unique_ptr<platform::Surface> read_bmp16(std::span<const std::uint8_t> bytes)
{
    SpanReader reader(bytes);
    return read_bmp16(reader);
}

Picture load_565(const std::u16string& name)
{
    std::unique_ptr<platform::Surface> surface;
    foundation::File file(name + u".bmp", foundation::FileMode::read);
    if (file.is_open())
        surface = read_bmp16(file);
    if (!surface) {
        diagnostics::log("load_565 ");
        diagnostics::log(name);
        diagnostics::log(" is not 16bit bitmap\n");
        return Picture();
    }
    return Picture::from_surface(std::move(surface), name);
}

} // namespace gui
