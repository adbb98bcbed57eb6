/*
 * Checks how icons are loaded, sized, drawn and given back, both from module resources and by file
 * path. A handle leads to its picture through icon_image_of, and the tests compare pictures by
 * address, so equal pointers mean one shared picture and not two that look alike. Drawing is
 * checked by filling a surface with one known value, drawing, and reading the pixels back.
 * open_icon_count counts handles, so a test that expects zero must have destroyed those it took.
 * The bitmap test at the end builds its input in memory and needs no device root.
 */
#include "platform/gdi/icons.h"

#include "platform/gdi/icon_image.h"
#include "platform/gdi/surface.h"
#include "platform/host_settings.h"
#include "platform/process/modules.h"
#include "platform/process/standin_description.h"
#include "platform/state/system_metrics.h"
#include "support/temp_device_root.h"

#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

// The default icon's colours, as data/icons/icons.txt gives them.
constexpr std::uint16_t default_outer = 0x8410;
constexpr std::uint16_t default_inner = 0xE71C;
// Differs from both icon colours and from 0, which the mask paints, so a drawn pixel can be told
// from an untouched one.
constexpr std::uint16_t background = 0x1234;

// The helpers that fetch a picture destroy its handle before they return a shared pointer, so a
// test can compare pictures and still expect no open handles.
class IconTest : public test_support::DeviceRootTest {
protected:
    // Takes a path relative to the device root and creates the directories above it. Binary mode
    // keeps the text byte for byte, and the temporary stream closes at the end of its statement,
    // so the file is complete before a lookup reads it.
    void write_file(const std::filesystem::path& relative, const std::string& text)
    {
        auto path = device_root.host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    void write_standin(const std::filesystem::path& relative, const std::string& icon)
    {
        write_file(relative, write_standin_description({u"Program", u"ProgramClass", icon, true}));
    }

    // The picture SHGetFileInfo shows for a path, its handle destroyed again.
    std::shared_ptr<const IconImage> file_image(const char16_t* path, UINT flags = SHGFI_ICON)
    {
        SHFILEINFO info;
        if (!SHGetFileInfo(path, 0, &info, sizeof(info), flags))
            return nullptr;
        // The picture must be taken while the handle is valid; the shared pointer keeps it alive
        // after DestroyIcon. The flags passed in need SHGFI_ICON, or there is no handle to read.
        auto image = icon_image_of(info.hIcon);
        DestroyIcon(info.hIcon);
        return image;
    }

    std::shared_ptr<const IconImage> resource_image(HINSTANCE module, WORD id)
    {
        HICON icon = LoadIcon(module, MAKEINTRESOURCE(id));
        auto image = icon_image_of(icon);
        DestroyIcon(icon);
        return image;
    }
};

std::unique_ptr<GdiSurface> filled_surface(int width, int height)
{
    auto surface = create_gdi_surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface->row(y)[x] = background;
    return surface;
}

// Compares values, so a pixel painted with the background's own value counts as unchanged.
int changed_pixels(const Surface& surface)
{
    int changed = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            changed += surface.row(y)[x] != background;
    return changed;
}

int covered_pixels(const IconImage& image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += image.covers(x, y);
    return covered;
}

} // namespace

TEST_F(IconTest, resource_icons_are_shared_pictures_behind_handles_of_their_own)
{
    // Null and the program's own module handle name the same resources, so both loads reach one
    // picture through two handles.
    HICON first = LoadIcon(nullptr, MAKEINTRESOURCE(130));
    HICON second = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(130));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(icon_image_of(first), icon_image_of(second));
    EXPECT_EQ(icon_image_of(first)->width(), 32);
    EXPECT_EQ(open_icon_count(), 2);

    EXPECT_TRUE(DestroyIcon(first));
    // Destroying a handle twice must fail, and must leave the other handle's picture in place.
    EXPECT_FALSE(DestroyIcon(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
    ASSERT_TRUE(icon_image_of(second));
    EXPECT_TRUE(DestroyIcon(second));
    EXPECT_EQ(open_icon_count(), 0);
}

TEST_F(IconTest, modules_hold_only_their_own_resources)
{
    HMODULE outres = LoadLibrary(u"\\windows\\outres.dll");
    ASSERT_TRUE(outres);
    for (WORD id : {10000, 10001, 10002})
        EXPECT_TRUE(resource_image(outres, id)) << id;
    EXPECT_TRUE(resource_image(nullptr, 116));
    EXPECT_NE(resource_image(nullptr, 116), resource_image(nullptr, 130));

    // 130 belongs to the program and 10002 to the library, so the first two pairs ask the wrong
    // module; 131 is a number the program does not hold.
    for (auto [module, id] : {std::pair {outres, WORD {130}}, std::pair {HMODULE {nullptr}, WORD {10002}},
             std::pair {HMODULE {nullptr}, WORD {131}}}) {
        EXPECT_FALSE(LoadIcon(module, MAKEINTRESOURCE(id))) << id;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    EXPECT_FALSE(LoadIcon(nullptr, u"default"));
    EXPECT_FALSE(LoadIcon(reinterpret_cast<HMODULE>(0x1234), MAKEINTRESOURCE(130)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(open_icon_count(), 0);
}

TEST_F(IconTest, icon_sizes_follow_the_host_settings)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 16);
    // The setting counts from the next call on, for metrics, resource icons and large file icons,
    // while small icons stay at 16.
    ASSERT_TRUE(set_host_setting("icon_size", "48"));
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 48);
    EXPECT_EQ(resource_image(nullptr, 130)->width(), 48);
    EXPECT_EQ(file_image(u"\\Windows", SHGFI_ICON | SHGFI_LARGEICON)->height(), 48);
    EXPECT_EQ(file_image(u"\\Windows", SHGFI_ICON | SHGFI_SMALLICON)->height(), 16);
    // Sizes no picture could be scaled to fall back to the default.
    for (const char* bad : {"0", "-3", "100000", "big"}) {
        // Storing the bad text succeeds. The fallback happens when the size is read, and it goes
        // to 32, not to the 48 set before.
        ASSERT_TRUE(set_host_setting("icon_size", bad));
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32) << bad;
    }

    HMODULE outres = LoadLibrary(u"outres");
    // A size given in the call wins over the setting and need not be square.
    HICON sized = LoadImage(outres, MAKEINTRESOURCE(10002), IMAGE_ICON, 20, 24, LR_DEFAULTCOLOR);
    ASSERT_TRUE(sized);
    EXPECT_EQ(icon_image_of(sized)->width(), 20);
    EXPECT_EQ(icon_image_of(sized)->height(), 24);
    DestroyIcon(sized);
    EXPECT_FALSE(LoadImage(outres, MAKEINTRESOURCE(10002), IMAGE_ICON, -1, 32, 0));
    EXPECT_FALSE(LoadImage(outres, MAKEINTRESOURCE(10002), 0, 32, 32, 0));
}

TEST_F(IconTest, without_a_setting_icons_grow_with_the_screen_s_density)
{
    // 192 is twice the usual 96 dots per inch, so 32 becomes 64 and the small 16 becomes 32.
    ASSERT_TRUE(set_host_setting("screen_dpi", "192"));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 64);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), 32);
    EXPECT_EQ(file_image(u"\\Windows", SHGFI_ICON | SHGFI_LARGEICON)->height(), 64);
    EXPECT_EQ(file_image(u"\\Windows", SHGFI_ICON | SHGFI_SMALLICON)->height(), 32);
    // A bad setting falls back to the density's size.
    ASSERT_TRUE(set_host_setting("icon_size", "0"));
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 64);
    // A usable setting is a size in pixels and is not scaled by the density: 48 stays 48 and does
    // not become 96.
    ASSERT_TRUE(set_host_setting("icon_size", "48"));
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 48);
}

TEST_F(IconTest, drawing_changes_exactly_the_covered_pixels)
{
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(130));
    const auto image = icon_image_of(icon);
    auto surface = filled_surface(40, 40);

    // Zero width and height mean the icon's own size, so it covers the box 4..35 on both axes and
    // pixel (39, 39) lies outside.
    ASSERT_TRUE(DrawIconEx(surface->dc(), 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(changed_pixels(*surface), covered_pixels(*image));
    EXPECT_LT(covered_pixels(*image), 32 * 32); // the rounded corners stay uncovered
    EXPECT_EQ(surface->row(4)[4], background);
    // Surface row 20 is icon row 16. Column 4 is icon column 0, which is uncovered; column 5 is
    // icon column 1, in the outer colour; column 20 is icon column 16, in the inner one.
    EXPECT_EQ(surface->row(20)[4], background);
    EXPECT_EQ(surface->row(20)[5], default_outer);
    EXPECT_EQ(surface->row(20)[20], default_inner);
    EXPECT_EQ(surface->row(39)[39], background);
    DestroyIcon(icon);
}

TEST_F(IconTest, drawing_is_clipped_to_the_surface_and_refuses_bad_handles)
{
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(130));
    auto surface = filled_surface(8, 8);
    // Drawing partly or wholly off the surface still succeeds. At (-20, -20) surface pixel (0, 0)
    // shows icon pixel (20, 20); at x = -40 the icon ends at -9 and touches nothing.
    for (auto [x, y] : {std::pair {-20, -20}, std::pair {4, -30}, std::pair {6, 6}, std::pair {-40, 0}})
        EXPECT_TRUE(DrawIconEx(surface->dc(), x, y, icon, 0, 0, 0, nullptr, DI_NORMAL)) << x << "," << y;
    // Only the last corners reach the surface: icon (12..15, 12..15) at 0..3 and (0..1, 0..1) at 6..7.
    EXPECT_EQ(surface->row(0)[0], default_inner);
    EXPECT_EQ(surface->row(7)[7], default_outer);

    // Only refused calls use this second surface, so the count at the end shows that none of them
    // drew before failing.
    auto fresh = filled_surface(8, 8);
    EXPECT_FALSE(DrawIconEx(fresh->dc(), 0, 0, nullptr, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
    EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(fresh->dc(), 0, 0, icon, -1, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(fresh->dc(), 0, 0, icon, 0, 0, 0, nullptr, 0));
    DestroyIcon(icon);
    EXPECT_FALSE(DrawIconEx(fresh->dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(changed_pixels(*fresh), 0);
}

TEST_F(IconTest, image_and_mask_alone_draw_the_whole_box_and_the_covered_part)
{
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(130));
    auto image_only = filled_surface(32, 32);
    ASSERT_TRUE(DrawIconEx(image_only->dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_IMAGE));
    // The image alone fills the whole box, and its uncovered corners come out as 0 instead of
    // keeping the background.
    EXPECT_EQ(image_only->row(0)[0], 0);
    EXPECT_EQ(image_only->row(16)[16], default_inner);
    auto mask_only = filled_surface(32, 32);
    ASSERT_TRUE(DrawIconEx(mask_only->dc(), 0, 0, icon, 16, 16, 0, nullptr, DI_MASK));
    EXPECT_EQ(mask_only->row(0)[0], background);
    EXPECT_EQ(mask_only->row(8)[8], 0);
    EXPECT_EQ(mask_only->row(20)[20], background); // drawn at 16 by 16
    DestroyIcon(icon);
}

TEST_F(IconTest, file_icons_go_by_type_by_standin_and_by_shortcut_target)
{
    write_standin("Windows/calendar.exe", "calendar");
    write_standin("Windows/plain.exe", "");
    write_standin("Windows/odd.exe", "../../etc/passwd");
    // A shortcut holds the length of its target, a # and the target: \Windows is 8 units,
    // \calendar 9 and .exe 4, which makes 21.
    write_file("Windows/Start Menu/Programs/Calendar.lnk", "21#\\Windows\\calendar.exe");
    write_file("My Documents/notes.txt", "notes");
    // The extension is in capitals and the contents are no image, so the type has to come from the
    // name, whatever its case.
    write_file("My Documents/photo.JPG", "not a picture");
    write_file("My Documents/data.xyz", "");

    HMODULE outres = LoadLibrary(u"outres");
    const auto calendar = resource_image(outres, 10002);
    EXPECT_EQ(file_image(u"\\windows\\CALENDAR.exe"), calendar);
    EXPECT_EQ(file_image(u"\\Windows\\Start Menu\\Programs\\Calendar.lnk"), calendar);
    EXPECT_EQ(file_image(u"\\Program Files\\Corvane\\Corvane.exe"), resource_image(nullptr, 116));

    const auto program = file_image(u"\\Windows\\plain.exe");
    ASSERT_TRUE(program);
    // An icon name that is a path elsewhere counts like the empty name in plain.exe: both show the
    // general program picture.
    EXPECT_EQ(file_image(u"\\Windows\\odd.exe"), program);
    EXPECT_NE(program, calendar);
    const auto folder = file_image(u"\\My Documents");
    const auto text = file_image(u"\\My Documents\\notes.txt");
    const auto picture = file_image(u"\\My Documents\\photo.JPG");
    const auto other = file_image(u"\\My Documents\\data.xyz");
    for (const auto& image : {folder, text, picture, other})
        ASSERT_TRUE(image);
    EXPECT_NE(folder, text);
    EXPECT_NE(text, picture);
    EXPECT_NE(picture, other);
    EXPECT_EQ(open_icon_count(), 0);
}

TEST_F(IconTest, file_info_fails_for_missing_files_and_short_records)
{
    SHFILEINFO info;
    EXPECT_EQ(SHGetFileInfo(u"\\Windows\\missing.exe", 0, &info, sizeof(info), SHGFI_ICON), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SHGetFileInfo(u"", 0, &info, sizeof(info), SHGFI_ICON), 0u);
    // One byte less than a full record is refused, although the folder itself exists.
    EXPECT_EQ(SHGetFileInfo(u"\\Windows", 0, &info, sizeof(info) - 1, SHGFI_ICON), 0u);
    EXPECT_EQ(SHGetFileInfo(nullptr, 0, &info, sizeof(info), SHGFI_ICON), 0u);
    EXPECT_EQ(SHGetFileInfo(u"\\Windows", 0, nullptr, sizeof(info), SHGFI_ICON), 0u);
    EXPECT_FALSE(info.hIcon);

    // The file's name alone gives its type when the caller says so.
    ASSERT_NE(
        SHGetFileInfo(u"\\nowhere\\a.txt", 0, &info, sizeof(info), SHGFI_ICON | SHGFI_USEFILEATTRIBUTES), 0u);
    // Neither file exists and their folders differ, yet both names end in .txt and so share one
    // picture.
    EXPECT_EQ(icon_image_of(info.hIcon),
        file_image(u"\\Windows\\..\\My Documents\\x.txt", SHGFI_ICON | SHGFI_USEFILEATTRIBUTES));
    DestroyIcon(info.hIcon);
}

TEST_F(IconTest, system_index_is_the_same_for_one_type_and_gives_no_handle_alone)
{
    write_file("My Documents/a.txt", "");
    write_file("My Documents/b.txt", "");
    SHFILEINFO a;
    SHFILEINFO b;
    SHFILEINFO folder;
    // Asking for the index alone yields no handle, so there is nothing to destroy for a; b asks
    // for the icon too and has to give its handle back.
    EXPECT_NE(SHGetFileInfo(u"\\My Documents\\a.txt", 0, &a, sizeof(a), SHGFI_SYSICONINDEX), 0u);
    EXPECT_NE(SHGetFileInfo(u"\\My Documents\\b.txt", 0, &b, sizeof(b), SHGFI_SYSICONINDEX | SHGFI_ICON), 0u);
    EXPECT_NE(SHGetFileInfo(u"\\My Documents", 0, &folder, sizeof(folder), SHGFI_SYSICONINDEX), 0u);
    EXPECT_FALSE(a.hIcon);
    EXPECT_EQ(a.iIcon, b.iIcon);
    EXPECT_NE(a.iIcon, folder.iIcon);
    EXPECT_TRUE(DestroyIcon(b.hIcon));
}

TEST(IconBitmap, malformed_bitmaps_are_refused)
{
    // Builds a 14 byte file header and a 40 byte info header, 54 in all, followed by zeroed
    // pixels. Fields not set here stay zero.
    auto bitmap = [](std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
                      std::size_t pixel_bytes) {
        std::string bytes(54 + pixel_bytes, '\0');
        // Stores the least significant byte first, as the format requires: 54 is written as the
        // bytes 54, 0, 0, 0.
        auto put = [&](std::size_t at, std::uint32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>(value >> (8 * i));
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put(10, 54);
        put(14, 40);
        put(18, static_cast<std::uint32_t>(width));
        put(22, static_cast<std::uint32_t>(height));
        bytes[28] = static_cast<char>(bits);
        put(30, compression);
        return bytes;
    };
    // Two rows of two 16-bit pixels take 2 * 2 * 2 = 8 bytes. A negative height means rows stored
    // from the top down and is accepted as well.
    EXPECT_TRUE(decode_icon_bitmap(bitmap(2, 2, 16, 0, 8)));
    EXPECT_TRUE(decode_icon_bitmap(bitmap(2, -2, 16, 0, 8)));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The 24-bit case has its full 16 bytes, two rows of 6 padded to 8, so the depth is what gets
    // it refused. Compression 3 calls for colour masks, which 8 bytes cannot hold. INT_MIN has no
    // positive counterpart in an int, so it cannot simply be negated.
    for (const auto& c :
        {Case {"pixels cut short", bitmap(2, 2, 16, 0, 7)}, Case {"24 bits", bitmap(2, 2, 24, 0, 16)},
            Case {"no masks", bitmap(2, 2, 16, 3, 8)}, Case {"zero width", bitmap(0, 2, 16, 0, 8)},
            Case {"too wide", bitmap(max_icon_side + 1, 1, 16, 0, 1024)},
            Case {"most negative height", bitmap(1, INT_MIN, 16, 0, 8)},
            Case {"header only", std::string("BM")}})
        EXPECT_FALSE(decode_icon_bitmap(c.bytes)) << c.what;
}
