#include "foundation/display_metrics.h"
#include "foundation/file.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/bmp_writer.h"
#include "gui/skin/properties.h"
#include "home_form_fixture.h"
#include "platform/utf16.h"
#include "skin_source.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

skinc::Source read_source(const fs::path& file, const fs::path& bitmaps)
{
    std::ifstream in(file);
    // The extra parentheses around the first argument are needed, since without them this line
    // would declare a function. A file that cannot be opened gives an empty text.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return skinc::parse_source(text, file.string(), bitmaps);
}

// A missing attribute and an empty one give the same result, and one of that name but another kind
// is passed over.
std::u16string string_attribute(const skinc::SourceNode& node, std::u16string_view name)
{
    for (const auto& attribute : node.attributes)
        if (attribute.kind == skinc::Kind::string && attribute.name == name)
            return attribute.text;
    return {};
}

// The shape of a node as the program binds it: every child's kind and id, and the names and
// types of the attributes, in order.
std::string shape_of(const skinc::SourceNode& node)
{
    std::string shape = "{" + platform::utf16_to_utf8(string_attribute(node, u"type")) + " "
        + platform::utf16_to_utf8(string_attribute(node, u"id"));
    // Values are left out here, so a skin may recolour a node, while a renamed, reordered or
    // retyped attribute changes the string.
    for (const auto& attribute : node.attributes)
        shape += " " + std::to_string(static_cast<int>(attribute.kind))
            + platform::utf16_to_utf8(attribute.name);
    // Children go inside the braces, so siblings {a}{b} and a nested {a{b}} stay apart.
    for (const auto& child : node.children)
        shape += shape_of(child);
    return shape + "}";
}

// ASSERT_NE returns from the function it stands in, which is why this one returns void. A failed
// open ends only the saving, and the calling test runs on.
void save_screen(const gui::RenderSurface& screen, const std::string& name)
{
    const auto shots = fs::path(CORVANE_BINARY_DIR) / "screens";
    fs::create_directories(shots);
    std::FILE* out = std::fopen((shots / (name + ".bmp")).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    struct FileSink final : foundation::Writer {
        std::FILE* f = nullptr;
        std::size_t write(const void* s, std::size_t n) override { return std::fwrite(s, 1, n, f); }
        bool is_open() const override { return true; }
    } sink;
    sink.f = out;
    // EXPECT rather than ASSERT, so that the file is closed even when writing fails.
    EXPECT_TRUE(gui::write_bmp(*screen.view(), sink));
    std::fclose(out);
}

TEST(ShippedSkins, the_light_skin_has_every_node_of_the_default_with_the_same_children)
{
    const fs::path source_dir = fs::path(CORVANE_TEST_SOURCE_DIR) / "data" / "skins" / "default";
    const fs::path build_dir = fs::path(CORVANE_TEST_BINARY_DIR) / "data" / "skins";
    const skinc::Source dark = read_source(source_dir / "default.skinsrc", source_dir);
    const skinc::Source light = read_source(build_dir / "light" / "light.skinsrc", build_dir / "bin");
    // The loop indexes both lists by one counter, so it must not run when the counts differ.
    ASSERT_EQ(light.nodes.size(), dark.nodes.size());
    for (std::size_t i = 0; i < dark.nodes.size(); ++i) {
        SCOPED_TRACE(platform::utf16_to_utf8(dark.nodes[i].name));
        EXPECT_EQ(light.nodes[i].name, dark.nodes[i].name);
        EXPECT_EQ(shape_of(light.nodes[i]), shape_of(dark.nodes[i]));
    }
    // The light skin's bitmaps lie beside the default's and are all there to be opened.
    gui::PropertiesImpl skin(u"%app_path%/skins/bin/light.skin", 96);
    ASSERT_TRUE(skin.has_skin());
    for (const auto& name : skin.skin().picture_names())
        EXPECT_TRUE(fs::is_regular_file(build_dir / "bin" / (platform::utf16_to_utf8(name) + ".bmp")))
            << platform::utf16_to_utf8(name);
}

class ShippedSkinChange : public test::HomeFormTest {
protected:
    std::vector<std::uint8_t> icon_records() const
    {
        struct ByteSink final : foundation::Writer {
            std::vector<std::uint8_t> data;
            std::size_t write(const void* source, std::size_t n) override
            {
                const auto* bytes = static_cast<const std::uint8_t*>(source);
                data.insert(data.end(), bytes, bytes + n);
                return n;
            }
            bool is_open() const override { return true; }
        } sink;
        EXPECT_TRUE(form()->grid()->save_records(sink));
        return sink.data;
    }

    // Hands a menu name to the form as if it had been chosen, lets 40 frames pass and returns the
    // names of the entries offered in answer: Skin gives the list of skins, while Skin#light
    // changes the skin.
    std::vector<std::u16string> choose(const std::u16string& name)
    {
        std::vector<gui::MenuItem> items;
        form()->on_menu(form()->popup_menu(), name, {}, items);
        frames(40);
        std::vector<std::u16string> names;
        for (const auto& item : items)
            names.push_back(item.name);
        return names;
    }

    std::u16string skin_file() const
    {
        return fs::path(platform::utf16_to_utf8(starter->skin_properties().skin_path()))
            .filename()
            .u16string();
    }

    void save_home(const std::string& name)
    {
        gui::RenderSurface screen({240, 320});
        form()->render(screen, {0, 0});
        save_screen(screen, name);
    }
};

TEST_F(ShippedSkinChange, the_skin_menu_offers_both_and_a_change_and_back_keeps_every_icon)
{
    // The program draws the whole screen, with no task bar or menu bar left under the form.
    app->enter_fullscreen(foundation::get_display_metrics().orientation);
    start(u"run");
    const auto icons = icon_records();
    // With no icons the comparisons below would hold for an empty grid and prove nothing.
    ASSERT_GT(form()->grid()->icon_count(0), 0);
    const auto offered = choose(u"Skin");
    EXPECT_NE(std::find(offered.begin(), offered.end(), u"Skin#default"), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), u"Skin#light"), offered.end());

    choose(u"Skin#light");
    EXPECT_EQ(skin_file(), u"light.skin");
    EXPECT_EQ(icon_records(), icons);
    save_home("home_light_after_change_240");
    device::Notification plus;
    plus.flags[0] = 1;
    // The notification opens the plus menu, which is then drawn alone, without the form behind it.
    phone->post(plus);
    frames(40);
    gui::RenderSurface screen({240, 320});
    form()->popup_menu().render(screen, {0, 0});
    save_screen(screen, "plus_menu_light_240");
    // The lock closes the menu.
    form()->set_lock_status(true);
    frames(20);
    save_home("lock_screen_light_240");
    form()->set_lock_status(false);
    frames(20);
    choose(u"Settings");
    gui::RenderSurface chooser({240, 320});
    // Settings puts another form on top, so the picture is taken from top_form, and the Esc key
    // below goes there too.
    app->top_form()->render(chooser, {0, 0});
    save_screen(chooser, "chooser_light_240");
    app->top_form()->on_key({gui::key::esc, 1, 1});
    frames(20);

    choose(u"Skin#default");
    EXPECT_EQ(skin_file(), u"default.skin");
    EXPECT_EQ(icon_records(), icons);
}

} // namespace
