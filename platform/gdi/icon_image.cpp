/*
 * Turns 16-bit bitmaps from the icons folder into pixels with a coverage mask, and keeps the
 * pictures in one map shared by the process. A request passes the name and size checks, then looks
 * in the map under its lock, and reads and decodes the file on a miss. Another size is made from
 * the own-size entry by nearest-pixel scaling and gets an entry of its own. Failures come back as
 * null pointers.
 */
#include "platform/gdi/icon_image.h"

#include "platform/fs/seed.h"
#include "platform/gdi/bmp_header.h"
#include "platform/gdi/key_colour.h"
#include "platform/little_endian.h"
#include "platform/never_destroyed.h"

#include <fstream>
#include <map>
#include <mutex>
#include <span>
#include <sstream>
#include <tuple>

namespace platform {

namespace {

// The key is name, width and height, with 0 by 0 standing for the size in the file. The lock
// guards the map alone: pictures are const once stored, so holders read them without it.
struct Cache {
    std::mutex lock;
    std::map<std::tuple<std::string, int, int>, std::shared_ptr<const IconImage>> images;
};

Cache& cache()
{
    static NeverDestroyed<Cache> instance;
    return *instance;
}

std::filesystem::path image_path(const std::string& name)
{
    return installed_data_dir() / "icons" / (name + ".bmp");
}

// The name becomes part of a path, so separators and dots are refused: "../x" fails before a file
// is opened.
bool valid_name(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

std::shared_ptr<const IconImage> read_image(const std::string& name)
{
    std::ifstream file(image_path(name), std::ios::binary);
    if (!file)
        return nullptr;
    std::ostringstream text;
    text << file.rdbuf();
    return decode_icon_bitmap(text.str());
}

} // namespace

IconImage::IconImage(int width, int height)
    : columns(width)
    , rows(height)
    , colours(static_cast<std::size_t>(width) * height, key_colour)
    , mask(static_cast<std::size_t>(width) * height, 0)
{
}

void IconImage::set(int x, int y, std::uint16_t colour, bool covered)
{
    colours[index(x, y)] = colour;
    mask[index(x, y)] = covered ? 1 : 0;
}

std::shared_ptr<const IconImage> IconImage::scaled(int width, int height) const
{
    auto image = std::make_shared<IconImage>(width, height);
    for (int y = 0; y < height; ++y) {
        // Rounding down keeps the source inside the picture: from 16 rows to 32, row 31 reads 31 *
        // 16 / 32 = 15.
        const int from_y = y * rows / height;
        for (int x = 0; x < width; ++x) {
            const int from_x = x * columns / width;
            image->set(x, y, pixel(from_x, from_y), covers(from_x, from_y));
        }
    }
    return image;
}

std::shared_ptr<const IconImage> decode_icon_bitmap(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const BmpHeader header = BmpHeader::parse(std::span(data, bytes.size()));
    if (bytes.size() < BmpHeader::headers_size || header.type != BmpHeader::bm_type)
        return nullptr;
    if (header.info_size < BmpHeader::info_header_size || header.bits_per_pixel != 16)
        return nullptr;
    // The masks follow the first 40 bytes of the information header, after it or inside a
    // later version.
    const bool masks_are_565 = header.masks == BmpHeader::rgb565_masks;
    // The masks count only for BI_BITFIELDS; under BI_RGB whatever stands in their place is
    // ignored.
    if (header.compression != BmpHeader::bi_rgb
        && !(header.compression == BmpHeader::bi_bitfields && masks_are_565))
        return nullptr;
    const std::int32_t width = header.width;
    const bool top_down = header.height < 0;
    // Widened first: the most negative height has no positive counterpart in 32 bits.
    const std::int64_t height = top_down ? -static_cast<std::int64_t>(header.height) : header.height;
    if (width <= 0 || width > max_icon_side || height <= 0 || height > max_icon_side)
        return nullptr;
    const std::size_t pitch = header.row_stride();
    const std::size_t offset = header.pixel_offset;
    // The offset is compared first because the sizes are unsigned: 100 bytes less an offset of 120
    // would wrap to a huge remainder.
    if (offset > bytes.size() || bytes.size() - offset < pitch * static_cast<std::size_t>(height))
        return nullptr;
    auto image = std::make_shared<IconImage>(width, static_cast<int>(height));
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file of 32 rows, picture row 0 is file row 31.
        const int row = top_down ? y : static_cast<int>(height) - 1 - y;
        const std::uint8_t* start = data + offset + static_cast<std::size_t>(row) * pitch;
        for (int x = 0; x < width; ++x) {
            const std::uint16_t colour = read_le16(start + 2 * static_cast<std::size_t>(x));
            image->set(x, y, colour, colour != key_colour);
        }
    }
    return image;
}

std::shared_ptr<const IconImage> shared_icon_image(const std::string& name, int width, int height)
{
    if (!valid_name(name) || width < 0 || height < 0 || width > max_icon_side || height > max_icon_side)
        return nullptr;
    auto& c = cache();
    std::lock_guard guard(c.lock);
    auto& own_size = c.images[{name, 0, 0}];
    // A failed read leaves a null entry, so the next request tries the file again.
    if (!own_size)
        own_size = read_image(name);
    if (!own_size)
        return nullptr;
    if ((width == 0 && height == 0) || (width == own_size->width() && height == own_size->height()))
        return own_size;
    if (width == 0 || height == 0)
        return nullptr;
    // Adding an entry to a std::map leaves references to others valid, so own_size can still be
    // used below.
    auto& sized = c.images[{name, width, height}];
    if (!sized)
        sized = own_size->scaled(width, height);
    return sized;
}

bool has_icon_image(const std::string& name)
{
    return shared_icon_image(name, 0, 0) != nullptr;
}

} // namespace platform
