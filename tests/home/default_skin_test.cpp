#include "device/device.h"
#include "foundation/file.h"
#include "foundation/registry.h"
#include "gui/elements/builtin_kinds.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/bmp_writer.h"
#include "gui/skin/properties.h"
#include "home/home_kinds.h"
#include "home/icon_page.h"
#include "home/icons/create_icon.h"
#include "platform/state/phone_state.h"
#include "platform/utf16.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// The root holds the default skin as installed: every fresh root is seeded with it.
class DefaultHomeSkin : public test_support::DeviceRootTest {
protected:
    gui::BuiltinKinds kinds;
    home::HomeKinds home_kinds;
    // The status, message and call icons listen to it and read the phone's state from it.
    device::Device phone {nullptr};
};

TEST_F(DefaultHomeSkin, the_grid_and_every_kind_of_the_factory_load_and_paint_at_both_sizes_in_both_skins)
{
    struct Size {
        int dpi;
        gui::Pair screen;
    };
    // Counts that show the badges, the widest a refresh of the phone icon meets in practice.
    foundation::reg_write_dword(platform::user_phone_key, platform::missed_calls_value, 3);
    foundation::reg_write_dword(platform::unread_sms_key, platform::unread_count_value, 128);
    for (const auto& [skin_name, size] :
        {std::pair {"default", Size {96, {240, 320}}}, std::pair {"default", Size {192, {480, 640}}},
            std::pair {"light", Size {96, {240, 320}}}, std::pair {"light", Size {192, {480, 640}}}}) {
        SCOPED_TRACE(std::string(skin_name) + " at " + std::to_string(size.dpi));
        gui::PropertiesImpl skin(
            u"%app_path%/skins/bin/" + platform::utf8_to_utf16(skin_name) + u".skin", size.dpi);
        ASSERT_TRUE(skin.has_skin());
        gui::Element form;
        ASSERT_TRUE(form.load_from_skin(skin, u"FormMain"));
        auto* grid = dynamic_cast<home::IconPage*>(form.find(u"page"));
        ASSERT_NE(grid, nullptr);
        for (const std::u16string& key : home::icon_kind_keys())
            ASSERT_EQ(
                grid->insert_icon(0, grid->icon_count(0), home::create_icon(key, skin, home::Label::shown)),
                nullptr);
        form.place_x(0, size.screen.x);
        form.place_y(0, size.screen.y);
        grid->set_grid(4, 4, 16);
        for (int i = 0; i < 50; ++i)
            form.life_cycle(0.04);
        // The lock screen and the hint of the first drag cover the grid until the program hides them.
        form.find(u"lockpanel")->set_visible(false);
        form.find(u"dragpanel")->set_visible(false);
        gui::RenderSurface screen(size.screen);
        form.render(screen, {0, 0});
        EXPECT_FALSE(form.dirty());
        int key_pixels = 0;
        for (int y = 0; y < size.screen.y; ++y)
            for (int x = 0; x < size.screen.x; ++x)
                key_pixels += screen.view()->row(y)[x] == 0xF81F ? 1 : 0;
        EXPECT_EQ(key_pixels, 0) << "the key colour stays clear";

        // Kept under the build tree for review.
        const auto shots = std::filesystem::path(CORVANE_BINARY_DIR) / "screens";
        std::filesystem::create_directories(shots);
        const auto name
            = shots / ("home_grid_" + std::string(skin_name) + "_" + std::to_string(size.screen.x) + ".bmp");
        std::FILE* out = std::fopen(name.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        struct FileSink final : foundation::Writer {
            std::FILE* f;
            std::size_t write(const void* s, std::size_t n) override { return std::fwrite(s, 1, n, f); }
            bool is_open() const override { return true; }
        } sink;
        sink.f = out;
        EXPECT_TRUE(gui::write_bmp(*screen.view(), sink));
        std::fclose(out);
    }
}

} // namespace
