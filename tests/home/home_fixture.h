#pragma once

// A device root with the home fixture skin, the built-in and the home element kinds, a grid of
// 240 by 320 pixels in 4 by 4 cells of 15 icons a page, and a plain removable tile icon.

#include "foundation/cache_encoding.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/builtin_kinds.h"
#include "gui/elements/button_element.h"
#include "gui/skin/properties.h"
#include "gui/skin/skin_fixture.h"
#include "home/home_kinds.h"
#include "home/icon_page.h"
#include "home/icons/home_icon.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace test {

// A removable icon that saves its tag as its parameter and counts its clicks.
class TileIcon final : public home::HomeIcon, public gui::ButtonListener {
public:
    TileIcon(const gui::PropertiesImpl& skin, std::u16string tag)
        : tag(std::move(tag))
    {
        load_icon_node(skin, u"TileIcon");
        gui::try_bind_child(button, *this, u"btnTile", static_cast<gui::ButtonListener*>(this));
        gui::bind_child(mark, *this, u"delete");
        mark->set_visible(false);
    }
    bool save(foundation::Writer& writer, int page) override
    {
        return home::save_icon_record(writer, page, u"tile", tag);
    }
    void show_delete_mark(bool shown) override { mark->set_visible(shown); }
    void on_click(gui::ButtonElement&, const gui::ButtonEvent&) override { ++clicks; }

    std::u16string tag;
    int clicks = 0;
    gui::ButtonElement* button = nullptr;
    gui::Element* mark = nullptr;
};

class HomeSkinTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        // The launch icons' pictures: program pictures, a contact frame whose every pixel is
        // window, and a bad-contact picture.
        write_bmp16(device_root.host("Skins/calc4.bmp"), 4, 4, 0x1234);
        write_bmp16(device_root.host("Skins/notes4.bmp"), 4, 4, 0x4321);
        write_bmp16(device_root.host("Skins/bad4.bmp"), 4, 4, 0xF800);
        write_bmp16(device_root.host("Skins/frame8.bmp"), 8, 8, 0x0020);
        skin = std::make_unique<gui::PropertiesImpl>(install_skin(device_root, "home"), 96);
        ASSERT_TRUE(skin->has_skin());
        skin->parse_text(u"Menu=Plus menu\nRunning=Programs");
    }

    std::unique_ptr<home::IconPage> make_grid()
    {
        auto grid = std::make_unique<home::IconPage>();
        EXPECT_TRUE(grid->load_from_skin(*skin, u"Grid"));
        grid->place_x(0, 240);
        grid->place_y(0, 320);
        grid->set_grid(4, 4, 15);
        return grid;
    }

    std::unique_ptr<TileIcon> tile(const std::u16string& tag)
    {
        return std::make_unique<TileIcon>(*skin, tag);
    }

    // Appends tiles named by their number from first on to the end of a page.
    void fill(home::IconPage& grid, int page, int count, int first = 0)
    {
        for (int i = 0; i < count; ++i) {
            auto name = std::to_string(first + i);
            EXPECT_EQ(
                grid.insert_icon(page, grid.icon_count(page), tile({name.begin(), name.end()})), nullptr);
        }
    }

    static std::u16string tag_at(const home::IconPage& grid, int page, int cell)
    {
        auto* icon = dynamic_cast<TileIcon*>(grid.icon(page, cell));
        return icon != nullptr ? icon->tag : u"-";
    }

    gui::BuiltinKinds kinds;
    home::HomeKinds home_kinds;
    std::unique_ptr<gui::PropertiesImpl> skin;
};

} // namespace test
