#include "device/device.h"
#include "foundation/registry.h"
#include "gui/elements/builtin_kinds.h"
#include "gui/elements/color_element.h"
#include "gui/elements/text_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/bmp_writer.h"
#include "gui/skin/properties.h"
#include "home/home_kinds.h"
#include "home/icons/create_icon.h"
#include "platform/host_settings.h"
#include "platform/state/phone_state.h"
#include "platform/utf16.h"
#include "support/temp_device_root.h"
#include "text_fit.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// The default skin's status, message and call icons in the shipped languages.
class DefaultStateIcons : public test_support::DeviceRootTest {
protected:
    gui::BuiltinKinds kinds;
    home::HomeKinds home_kinds;
    device::Device phone {nullptr};
};

TEST_F(
    DefaultStateIcons, labels_and_the_widest_states_fit_their_boxes_in_both_languages_and_skins_at_both_sizes)
{
    // The widest texts the icons meet: a full memory, a two-digit hour and a three-digit count.
    ASSERT_TRUE(platform::set_host_setting("memory_total_kb", "1000"));
    ASSERT_TRUE(platform::set_host_setting("memory_free_kb", "0"));
    ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-11-12 12:58:00"));
    foundation::reg_write_dword(platform::user_phone_key, platform::missed_calls_value, 388);
    foundation::reg_write_dword(platform::unread_sms_key, platform::unread_count_value, 388);
    foundation::reg_write_dword(platform::unread_email_key, platform::unread_count_value, 388);
    foundation::reg_write_dword(platform::tasks_key, platform::active_tasks_value, 388);
    for (const auto& [language, skin_name] :
        {std::pair {"english", u"default"}, std::pair {"deutsch", u"default"},
            std::pair {"english", u"light"}, std::pair {"deutsch", u"light"}}) {
        for (const int dpi : {96, 192}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(dpi) + " in "
                + platform::utf16_to_utf8(skin_name));
            gui::PropertiesImpl skin(u"%app_path%/skins/bin/" + std::u16string(skin_name) + u".skin", dpi);
            ASSERT_TRUE(skin.has_skin());
            const std::string file = std::string(language) + ".lng";
            std::filesystem::copy_file(std::filesystem::path(CORVANE_TEST_SOURCE_DIR) / "data" / file,
                device_root.host(file), std::filesystem::copy_options::overwrite_existing);
            ASSERT_TRUE(skin.parse_file(u"\\" + platform::utf8_to_utf16(file)));
            const int scale = dpi / 96;
            for (const char16_t* key : {u"battery", u"memory", u"operator", u"clock", u"bluetooth",
                     u"profile", u"phone", u"sms", u"email", u"tasks"}) {
                auto icon
                    = home::create_icon(key, skin, home::Label::shown, u"\\Windows\\Start Menu\\Tasks.lnk");
                ASSERT_NE(icon, nullptr);
                icon->place_x(0, 60 * scale);
                icon->place_y(0, 80 * scale);
                icon->layout_x();
                icon->layout_y();
                for (const char16_t* name : {u"text", u"phys", u"time"}) {
                    std::vector<gui::Element*> pending {icon.get()};
                    while (!pending.empty()) {
                        gui::Element* element = pending.back();
                        pending.pop_back();
                        for (std::size_t i = 0; i < element->child_count(); ++i)
                            pending.push_back(element->child(i));
                        auto* text = dynamic_cast<gui::TextElement*>(element);
                        if (text == nullptr || element->id() != name || text->text().empty())
                            continue;
                        EXPECT_LE(test::natural_width(*text), text->size().x)
                            << platform::utf16_to_utf8(key) << ": " << platform::utf16_to_utf8(text->text());
                        EXPECT_LE(test::natural_height(*text), text->size().y)
                            << platform::utf16_to_utf8(key) << ": " << platform::utf16_to_utf8(text->text());
                    }
                }
            }
        }
    }
}

TEST_F(DefaultStateIcons, icons_with_their_delete_marks_paint_without_the_key_colour_at_both_sizes)
{
    foundation::reg_write_dword(platform::user_phone_key, platform::missed_calls_value, 7);
    for (const int dpi : {96, 192}) {
        gui::PropertiesImpl skin(u"%app_path%/skins/bin/default.skin", dpi);
        ASSERT_TRUE(skin.has_skin());
        const int scale = dpi / 96;
        const gui::Pair cell {60 * scale, 80 * scale};
        const std::vector<const char16_t*> keys {u"battery", u"memory", u"operator", u"clock", u"bluetooth",
            u"profile", u"phone", u"sms", u"email", u"tasks"};
        gui::RenderSurface screen({cell.x * 5, cell.y * 2});
        gui::fill_rect_565(screen, {0, 0}, screen.size(), gui::Colour {20, 28, 46, 255});
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto icon = home::create_icon(keys[i], skin, home::Label::shown);
            icon->show_delete_mark(true);
            icon->place_x(0, cell.x);
            icon->place_y(0, cell.y);
            icon->layout_x();
            icon->layout_y();
            icon->render(screen, {cell.x * static_cast<int>(i % 5), cell.y * static_cast<int>(i / 5)});
        }
        int key_pixels = 0;
        for (int y = 0; y < screen.size().y; ++y)
            for (int x = 0; x < screen.size().x; ++x)
                key_pixels += screen.view()->row(y)[x] == 0xF81F ? 1 : 0;
        EXPECT_EQ(key_pixels, 0) << "the key colour stays clear at " << dpi;

        // Kept under the build tree for review.
        const auto shots = std::filesystem::path(CORVANE_BINARY_DIR) / "screens";
        std::filesystem::create_directories(shots);
        const auto name = shots / ("state_icons_edit_" + std::to_string(cell.x * 4) + ".bmp");
        std::FILE* out = std::fopen(name.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        struct FileSink final : foundation::Writer {
            std::FILE* f = nullptr;
            std::size_t write(const void* s, std::size_t n) override { return std::fwrite(s, 1, n, f); }
            bool is_open() const override { return true; }
        } sink;
        sink.f = out;
        EXPECT_TRUE(gui::write_bmp(*screen.view(), sink));
        std::fclose(out);
    }
}

} // namespace
