#include "platform/gdi/icon_image.h"

#include "platform/fs/seed.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

namespace platform {

namespace {

constexpr std::uint16_t key_colour = 0xF81F;
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_bitfields = 3;

std::uint32_t read_u32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

std::uint16_t read_u16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// The three masks follow the first 40 bytes of the header, after it or inside a later version.
bool masks_are_565(std::string_view bytes)
{
    constexpr std::size_t at = 14 + 40;
    if (bytes.size() < at + 12)
        return false;
    return read_u32(bytes, at) == 0xF800 && read_u32(bytes, at + 4) == 0x07E0
        && read_u32(bytes, at + 8) == 0x001F;
}

struct Cache {
    std::mutex lock;
    std::map<std::tuple<std::string, int, int>, std::shared_ptr<const IconImage>> images;
};

Cache& cache()
{
    static auto* instance = new Cache;
    return *instance;
}

std::filesystem::path image_path(const std::string& name)
{
    return installed_data_dir() / "icons" / (name + ".bmp");
}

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
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return nullptr;
    const std::uint32_t offset = read_u32(bytes, 10);
    const std::uint32_t header_size = read_u32(bytes, 14);
    const auto width = static_cast<std::int32_t>(read_u32(bytes, 18));
    const auto signed_height = static_cast<std::int32_t>(read_u32(bytes, 22));
    const std::uint16_t bits = read_u16(bytes, 28);
    const std::uint32_t compression = read_u32(bytes, 30);
    if (header_size < 40 || bits != 16)
        return nullptr;
    if (compression != bi_rgb && !(compression == bi_bitfields && masks_are_565(bytes)))
        return nullptr;
    const bool top_down = signed_height < 0;
    // Widened first: the most negative height has no positive counterpart in 32 bits.
    const std::int64_t height = top_down ? -static_cast<std::int64_t>(signed_height) : signed_height;
    if (width <= 0 || width > max_icon_side || height <= 0 || height > max_icon_side)
        return nullptr;
    const std::size_t pitch = (static_cast<std::size_t>(width) * 2 + 3) & ~std::size_t {3};
    if (offset > bytes.size() || bytes.size() - offset < pitch * static_cast<std::size_t>(height))
        return nullptr;
    auto image = std::make_shared<IconImage>(width, static_cast<int>(height));
    for (int y = 0; y < height; ++y) {
        const int row = top_down ? y : static_cast<int>(height) - 1 - y;
        const std::size_t start = offset + static_cast<std::size_t>(row) * pitch;
        for (int x = 0; x < width; ++x) {
            const std::uint16_t colour = read_u16(bytes, start + 2 * static_cast<std::size_t>(x));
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
    if (!own_size)
        own_size = read_image(name);
    if (!own_size)
        return nullptr;
    if ((width == 0 && height == 0) || (width == own_size->width() && height == own_size->height()))
        return own_size;
    if (width == 0 || height == 0)
        return nullptr;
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
