#include "gui/graphics/bitmap_file.h"

#include "foundation/file.h"
#include "gui/graphics/diagnostics.h"
#include "platform/gdi/bmp_header.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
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

constexpr std::size_t headers_size = platform::BmpHeader::headers_size;

// Where the pixels of a 16-bit bitmap lie and how its rows are stored.
struct Layout {
    int width = 0;
    int height = 0;
    bool top_down = false;
    std::uint32_t pixel_offset = 0;
    std::uint64_t stride = 0;

    std::size_t row_bytes() const { return 2 * static_cast<std::size_t>(width); }
};

// The headers come from files a user installs: every size is checked before it is used.
std::optional<Layout> layout_of(std::span<const std::uint8_t> headers)
{
    const platform::BmpHeader header = platform::BmpHeader::parse(headers);
    const std::int64_t width = header.width;
    const std::int64_t height = header.height;
    if (header.bits_per_pixel != 16 || width <= 0 || width > max_bitmap_side || height == 0
        || std::abs(height) > max_bitmap_side || header.pixel_offset < headers_size)
        return std::nullopt;
    return Layout {static_cast<int>(width), static_cast<int>(std::abs(height)), height < 0,
        header.pixel_offset, header.row_stride()};
}

// Stores the bytes there are of file row k. An odd last byte is the low half of its pixel.
void store_row(
    platform::Surface& surface, const Layout& layout, int k, const std::uint8_t* bytes, std::size_t n)
{
    std::uint16_t* row = surface.row(layout.top_down ? k : layout.height - 1 - k);
    const std::size_t pixels = n / 2;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(row, bytes, 2 * pixels);
    } else {
        for (std::size_t i = 0; i < pixels; ++i)
            row[i] = platform::read_le16(bytes + 2 * i);
    }
    if (n % 2)
        row[pixels] = static_cast<std::uint16_t>((row[pixels] & 0xFF00) | bytes[n - 1]);
}

// Files of skin size are read whole, in one read; a larger one, which no skin holds, is read
// row by row so that its size alone cannot make us allocate it.
constexpr std::size_t whole_file_limit = 64u << 20;

std::unique_ptr<platform::Surface> read_file(foundation::File& file, std::vector<std::uint8_t>& buffer)
{
    const std::size_t size = file.size();
    if (size > whole_file_limit)
        return read_bmp16(file);
    if (buffer.size() < size)
        buffer.resize(size);
    const std::size_t got = read_fully(file, buffer.data(), size);
    return read_bmp16(std::span<const std::uint8_t>(buffer.data(), got));
}

} // namespace

std::unique_ptr<platform::Surface> read_bmp16(foundation::Reader& reader)
{
    std::uint8_t headers[headers_size] = {};
    const std::size_t got = read_fully(reader, headers, headers_size);
    const auto layout = layout_of(std::span<const std::uint8_t>(headers, got));
    if (!layout)
        return nullptr;
    auto surface = platform::create_memory_surface(layout->width, layout->height);
    // A short stream leaves the rest of the zeroed surface as it is.
    if (!surface || got < headers_size || !skip_fully(reader, layout->pixel_offset - headers_size))
        return surface;
    const std::size_t row_bytes = layout->row_bytes();
    std::vector<std::uint8_t> bytes(row_bytes);
    for (int k = 0; k < layout->height; ++k) {
        const std::size_t read = read_fully(reader, bytes.data(), row_bytes);
        store_row(*surface, *layout, k, bytes.data(), read);
        if (read < row_bytes || !skip_fully(reader, layout->stride - row_bytes))
            break;
    }
    return surface;
}

std::unique_ptr<platform::Surface> read_bmp16(std::span<const std::uint8_t> bytes)
{
    const auto layout = layout_of(bytes.first(std::min<std::size_t>(bytes.size(), headers_size)));
    if (!layout)
        return nullptr;
    auto surface = platform::create_memory_surface(layout->width, layout->height);
    if (!surface || bytes.size() < headers_size)
        return surface;
    const std::size_t row_bytes = layout->row_bytes();
    for (int k = 0; k < layout->height; ++k) {
        const std::uint64_t start = layout->pixel_offset + static_cast<std::uint64_t>(k) * layout->stride;
        if (start >= bytes.size())
            break;
        const std::size_t there
            = static_cast<std::size_t>(std::min<std::uint64_t>(row_bytes, bytes.size() - start));
        store_row(*surface, *layout, k, bytes.data() + start, there);
        if (there < row_bytes)
            break;
    }
    return surface;
}

Picture load_565(const std::u16string& name)
{
    std::vector<std::uint8_t> buffer;
    return load_565(name, buffer);
}

Picture load_565(const std::u16string& name, std::vector<std::uint8_t>& buffer)
{
    std::unique_ptr<platform::Surface> surface;
    foundation::File file(name + u".bmp", foundation::FileMode::read);
    if (file.is_open())
        surface = read_file(file, buffer);
    if (!surface) {
        diagnostics::log("load_565 ");
        diagnostics::log(name);
        diagnostics::log(" is not 16bit bitmap\n");
        return Picture();
    }
    return Picture::from_surface(std::move(surface), name);
}

} // namespace gui
