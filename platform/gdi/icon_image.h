#pragma once

// The pictures behind icon handles: RGB565 pixels with a mask. The host's icon images are
// 16-bit bitmaps in the installed data's "icons" folder, one per name; the key colour F81F
// marks the pixels an icon leaves uncovered. Each image is decoded once for each size asked
// and shared by every handle that shows it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IconImage final {
public:
    IconImage(int width, int height);

    int width() const { return columns; }
    int height() const { return rows; }
    std::uint16_t pixel(int x, int y) const { return colours[index(x, y)]; }
    bool covers(int x, int y) const { return mask[index(x, y)] != 0; }
    void set(int x, int y, std::uint16_t colour, bool covered);

    // The same picture at another size, nearest pixel.
    std::shared_ptr<const IconImage> scaled(int width, int height) const;

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * columns + x; }

    int columns = 0;
    int rows = 0;
    std::vector<std::uint16_t> colours;
    std::vector<std::uint8_t> mask;
};

// The largest side of an icon image, in the file and when scaled; larger ones are refused.
inline constexpr int max_icon_side = 256;

// A 16-bit bitmap (BI_RGB read as RGB565, or BI_BITFIELDS with the masks F800/07E0/001F), rows
// bottom-up or top-down; null for anything else, for a side of zero or above max_icon_side,
// and for bytes that end before the pixels do.
std::shared_ptr<const IconImage> decode_icon_bitmap(std::string_view bytes);

// The named image of the installed data at the size asked (its own size for 0 by 0), or null
// when there is no such image or the size is out of range.
std::shared_ptr<const IconImage> shared_icon_image(const std::string& name, int width, int height);

// Whether the installed data holds an image of that name.
bool has_icon_image(const std::string& name);

} // namespace platform
