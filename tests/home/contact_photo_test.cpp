#include "home/forms/contact_photo.h"

#include "platform/gdi/surface.h"
#include "support/temp_device_root.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t K = 0xF81F; // the key
constexpr std::uint16_t F = 0x4A49; // the frame's rim
constexpr std::uint16_t W = 0x0020; // the frame's window: text-flagged
constexpr std::uint16_t P = 0x07C0; // the photo

gui::Picture picture_of(int width, const std::vector<std::uint16_t>& pixels)
{
    const int height = static_cast<int>(pixels.size()) / width;
    auto surface = platform::create_memory_surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface->row(y)[x] = pixels[static_cast<std::size_t>(y * width + x)];
    return gui::Picture::from_surface(std::move(surface));
}

std::vector<std::uint16_t> pixels_of(const gui::Picture& picture)
{
    const platform::Surface& surface = *picture.rep().surface();
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            pixels.push_back(surface.row(y)[x]);
    return pixels;
}

class ContactPhoto : public test_support::DeviceRootTest { };

// Mended fault: the key colour of a photo smaller than its box went through the frame's window
// with the text flag set, and showed as magenta around the photo.
TEST_F(ContactPhoto, what_the_photo_leaves_of_its_box_stays_transparent_inside_the_window)
{
    const gui::Picture frame = picture_of(4,
        {
            K, F, F, K, //
            F, W, W, F, //
            F, W, W, F, //
            K, F, F, K, //
        });
    device::Contact contact;
    contact.picture = picture_of(4,
        {
            K, K, K, K, //
            K, P, K, K, //
            K, K, K, K, //
            K, K, K, K, //
        });
    EXPECT_EQ(pixels_of(home::framed_photo(contact, frame)),
        (std::vector<std::uint16_t> {
            K, F, F, K, //
            F, P | W, K, F, //
            F, K, K, F, //
            K, F, F, K, //
        }));
}

// Mended fault: at 192 dpi the photo was loaded at twice the frame's size on the screen, so
// that every photo that filled its frame at 96 dpi sat small inside a ring of key colour.
TEST_F(ContactPhoto, the_photo_is_loaded_at_the_frames_size_on_the_screen_at_both_densities)
{
    const gui::Picture bitmap = picture_of(8, std::vector<std::uint16_t>(64, W));
    for (const int shift : {0, 1}) {
        const int side = 8 << shift;
        const gui::Picture frame
            = gui::Picture::from_parts({0, 0}, {0, 0}, {side, side}, {side, side}, bitmap, shift, 0);
        EXPECT_EQ(home::photo_side(frame), side) << shift;
    }
}

} // namespace
