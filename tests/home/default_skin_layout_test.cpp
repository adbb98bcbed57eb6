// The default skin as the user meets it, read from the element tree of the running home form:
// where things are drawn, whether taps reach what is drawn, and whether texts show whole.

#include "byte_sink.h"
#include "foundation/memory_reader.h"
#include "foundation/registry.h"
#include "foundation/shared_buffer.h"
#include "gui/elements/builtin_kinds.h"
#include "gui/elements/image_element.h"
#include "gui/elements/vlist_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/skin_choice.h"
#include "home/forms/applet_item.h"
#include "home/icons/create_icon.h"
#include "home/pages_file.h"
#include "home_form_fixture.h"
#include "platform/host_settings.h"
#include "platform/pim/demo_pim.h"
#include "platform/state/phone_state.h"
#include "platform/state/system_metrics.h"
#include "platform/utf16.h"
#include "text_fit.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs the home form on a fresh root for one screen, skin and language at a time, then measures
// the elements it built. A parameterised fixture writes the look into host settings and registry
// before the base set-up, then starts the form. Tests open menus, cards and the lock through
// notifications, menu choices or the form itself, let frames pass, and turn element positions into
// screen boxes that they compare, press or render. Icons are laid out at (0, 0) and list rows sit
// at the list's edge, so a box needs the right cell or row origin before it means a place on the
// screen. The badge test builds its icons directly from a skin, without a form.
struct Look {
    int width = 240;
    int height = 320;
    int dpi = 96;
    int orientation = 0;
    const char* skin = "default";
    const char* language = "english";
};

// Gives names such as default_english_480_turned. GoogleTest wants them unique within a suite and
// made of letters, digits and underscores. Height and dpi are left out, so two looks of one suite
// that differ in nothing else would clash.
std::string look_name(const testing::TestParamInfo<Look>& info)
{
    const Look& look = info.param;
    return std::string(look.skin) + "_" + look.language + "_" + std::to_string(look.width)
        + (look.orientation != 0 ? "_turned" : "");
}

const Look small_screen {};
// Both sides and the dpi double together, so the two screens hold the same 240 by 320 layout units
// and an expected length differs just by scale().
const Look large_screen {480, 640, 192};

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool inside(const Box& o) const
    {
        // Right and bottom edges lie one past the last pixel, so a box that touches the outer
        // one's edge still counts as inside.
        return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
    }
    // Strict comparisons: boxes that share an edge do not meet. One from x 0, 10 wide, and one
    // from x 10 fail on 10 < 10.
    bool meets(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    gui::Pair centre() const { return {x + w / 2, y + h / 2}; }
};

// GoogleTest prints a Box in a failure message through this operator, so it has to stay in the
// namespace of Box to be found.
std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x << ", " << b.y << ") " << b.w << " by " << b.h;
}

// An element's box on the screen, for an element placed inside a parent drawn at the origin:
// icons are laid out at (0, 0) and drawn at their cell, list rows at the list's edge.
Box box_of(const gui::Element& element, gui::Pair origin = {})
{
    return {
        origin.x + element.position().x, origin.y + element.position().y, element.size().x, element.size().y};
}

// The grid gives a cell's place relative to itself; its own position is added to reach the
// coordinates that presses use.
gui::Pair cell_origin(const home::IconPage& grid, int cell)
{
    return grid.position() + grid.cell_origin(cell);
}

// Where the list draws the row: from the top of its first loaded row down.
gui::Pair row_origin(const gui::VListElement& list, const gui::Element& row)
{
    // The floor matters for an offset below zero: -3.5 becomes -4, where the cast alone would give
    // -3 and shift the rows by a pixel.
    int y = list.position().y + static_cast<int>(std::floor(list.offset()));
    for (const auto& loaded : list.items()) {
        // The row is known by its address among the loaded ones. For a row that is not loaded the
        // loop runs to its end and gives the bottom of the last loaded row, so pass rows the list
        // holds now.
        if (loaded.get() == &row)
            break;
        y += static_cast<int>(loaded->displayed_height);
    }
    return {list.position().x, y};
}

// Depth first, parent before children, and the root itself counts when it is a T. Visibility is
// not asked, so callers that mean what the user sees must test it themselves.
template<typename T> void collect(gui::Element& root, std::vector<T*>& found)
{
    if (auto* element = dynamic_cast<T*>(&root))
        found.push_back(element);
    for (std::size_t i = 0; i < root.child_count(); ++i)
        collect(*root.child(i), found);
}

// The pointers are borrowed from the tree and last as long as its elements do.
template<typename T> std::vector<T*> all_of(gui::Element& root)
{
    std::vector<T*> found;
    collect(root, found);
    return found;
}

// The home form of a fresh root with the demo contacts and appointments, at the look's screen,
// skin and language, full screen and without the hint of the first drag.
class DefaultLook : public test::HomeFormTest, public testing::WithParamInterface<Look> {
protected:
    // The order counts: host settings, registry values and demo data are in place before the base
    // set-up runs, so whatever it reads is already the look's. Full screen comes before the start
    // word, so the form starts on the size it is measured at.
    void SetUp() override
    {
        const Look& look = GetParam();
        ASSERT_TRUE(platform::set_host_setting("screen_width", std::to_string(look.width)));
        ASSERT_TRUE(platform::set_host_setting("screen_height", std::to_string(look.height)));
        ASSERT_TRUE(platform::set_host_setting("screen_dpi", std::to_string(look.dpi)));
        ASSERT_TRUE(platform::set_host_setting("screen_orientation", std::to_string(look.orientation)));
        const std::u16string options = gui::choice_key(u"Corvane");
        ASSERT_TRUE(foundation::reg_write_string(options, u"Skin", platform::utf8_to_utf16(look.skin)));
        ASSERT_TRUE(
            foundation::reg_write_string(options, u"Language", platform::utf8_to_utf16(look.language)));
        ASSERT_TRUE(foundation::reg_write_dword(options, u"First", 0));
        // The widest counts a badge shows.
        foundation::reg_write_dword(platform::user_phone_key, platform::missed_calls_value, 388);
        foundation::reg_write_dword(platform::unread_sms_key, platform::unread_count_value, 388);
        platform::seed_demo_pim(device_root.path(), device_root.host("no photos"));
        HomeFormTest::SetUp();
        // A fatal assertion in the base set-up leaves just that function. Without this check the
        // lines below would use an app that may not have been made.
        if (HasFatalFailure())
            return;
        app->enter_fullscreen(look.orientation);
        start(u"run");
    }

    // 96 dpi gives 1 and 192 gives 2. The division is whole, so a look between them, say 144 dpi,
    // would be taken as 1.
    int scale() const { return GetParam().dpi / 96; }

    gui::PropertiesImpl& skin() const { return starter->skin_properties(); }

    // Sets one flag and leaves the others as the notification's defaults. The contact number
    // matters to the tests that open a card; the menus leave it at 0. The frames let what was
    // opened come to rest before a caller measures it.
    void post(std::size_t flag, int contact = 0)
    {
        device::Notification notification;
        notification.flags[flag] = 1;
        notification.contact_id = contact;
        phone->post(notification);
        frames(20);
    }

    // Hands the choice straight to the form's menu handler, so the menu need not be open and no
    // row has to be hit. The item list is there because the call takes one; what it holds
    // afterwards is not looked at.
    void choose(const char16_t* name)
    {
        std::vector<gui::MenuItem> items;
        form()->on_menu(form()->popup_menu(), name, {}, items);
        frames(20);
    }

    // The lock closes every form and menu; lifting it leaves the home page. The codes it sends
    // are read, so that the queue never fills and holds up the next.
    void back_home()
    {
        form()->set_lock_status(true);
        frames(5);
        form()->set_lock_status(false);
        frames(5);
        codes();
    }

    // The plus and the profile menu are shown by the same popup, so open the wanted one before
    // asking for its list.
    gui::VListElement& menu_list()
    {
        return *dynamic_cast<gui::VListElement*>(form()->popup_menu().find(u"vlist"));
    }

    // Fills the first page to the last cell, so that the bottom row holds icons too.
    void fill_first_page()
    {
        home::IconPage& grid = *form()->grid();
        // Appending at the current count leaves the icons already there in their cells. The
        // assertion also ends the loop: on a failed insert it returns from this helper, though the
        // calling test goes on.
        while (grid.icon_count(0) < grid.icons_per_page())
            ASSERT_EQ(grid.insert_icon(
                          0, grid.icon_count(0), home::create_icon(u"clock", skin(), home::Label::shown)),
                nullptr);
        frames(40);
    }

    // Reads the page as it would be saved: the grid writes itself to memory and the records are
    // decoded again. A change to an icon therefore shows here only once it has reached the saved
    // form, not when the element merely looks gone.
    std::vector<std::u16string> kinds_on_first_page() const
    {
        test::ByteSink sink;
        EXPECT_TRUE(form()->grid()->save(sink));
        foundation::SharedBuffer buffer = foundation::SharedBuffer::with_size(sink.data.size());
        std::copy(sink.data.begin(), sink.data.end(), buffer.writable_data());
        foundation::MemoryReader reader(buffer);
        std::vector<home::PageRecord> records;
        EXPECT_TRUE(home::decode_page_records(reader, records));
        std::vector<std::u16string> kinds;
        // The save holds the icons of other pages too; they are skipped, so index n of the result
        // is the nth icon of the first page.
        for (const auto& record : records)
            if (record.page == 0)
                kinds.push_back(record.kind);
        return kinds;
    }

    // No frames are run between press and release, which keeps this apart from the hold of 15
    // frames that starts edit mode.
    void tap(gui::Pair at)
    {
        press(at.x, at.y);
        release(at.x, at.y);
        frames(2);
    }
};

// An empty subclass per group of tests, since GoogleTest ties a set of parameters to a suite name.
// Each group can so run on its own looks.
class DefaultTaps : public DefaultLook { };
INSTANTIATE_TEST_SUITE_P(BothDensities, DefaultTaps, testing::Values(small_screen, large_screen), look_name);

TEST_P(DefaultTaps, a_tap_on_the_drawn_centre_of_a_delete_mark_deletes_its_icon)
{
    home::IconPage& grid = *form()->grid();
    // A hold on a cell without an icon starts edit mode and takes nothing up.
    const gui::Pair empty = cell_origin(grid, grid.icon_count(0)) + gui::Pair {10, 10};
    // The count of icons is also the index of the first free cell, so the first page must not be
    // full here. Ten pixels in from the corner is well within that cell.
    press(empty.x, empty.y);
    frames(15);
    release(empty.x, empty.y);
    frames(2);
    ASSERT_TRUE(grid.is_edit_mode());
    const std::vector<std::u16string> before = kinds_on_first_page();
    // Pins what stands in cell 5 before it is deleted. If the seeded page changes its order, the
    // test stops here and not at a puzzling comparison below.
    ASSERT_EQ(before.at(5), u"battery");

    gui::Element* mark = grid.icon(0, 5)->find(u"delete");
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(mark->is_visible());
    tap(box_of(*mark, cell_origin(grid, 5)).centre());

    // The whole list is compared, not just its length, so deleting a neighbour of the battery or
    // moving the rest about fails as well.
    std::vector<std::u16string> expected = before;
    expected.erase(expected.begin() + 5);
    EXPECT_EQ(kinds_on_first_page(), expected);
}

// Each hit area takes a press at the centre of what is drawn for it.
TEST_P(DefaultTaps, every_hit_area_takes_a_press_on_the_centre_of_its_picture)
{
    struct Target {
        Box drawn;
        // Asks the live element, so it holds good only while the form or menu opened for this case
        // is up.
        std::function<bool()> pressed;
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        // Called after open, because the rows and buttons it looks up may not exist before then.
        std::function<Target()> target;
    };
    const auto button_in = [](gui::Element& root, const char16_t* id) {
        return dynamic_cast<gui::ButtonElement*>(root.find(id));
    };
    const auto menu_row = [this](int index) {
        gui::VListElement& list = menu_list();
        gui::ItemElement* row = list.item(index);
        // The name list is itself a reference, so the capture refers to the list element and
        // outlives this lambda; row is a pointer and is copied.
        return Target {box_of(*row, row_origin(list, *row)), [&list, row] { return list.pressed() == row; }};
    };
    const std::vector<Case> cases {
        {"the plus icon's tile", [] {},
            [&] {
                home::IconPage& grid = *form()->grid();
                gui::ButtonElement* button = button_in(*grid.icon(0, 0), u"btnPlus");
                // The tile is measured and not the button, whose box may take in more than the
                // picture the user aims at.
                return Target {box_of(*button->find(u"#normal"), cell_origin(grid, 0)),
                    [button] { return button->is_pressed(); }};
            }},
        {"a row of the plus menu", [&] { post(device::notify::open_plus_menu); },
            [&] { return menu_row(1); }},
        {"the help button of the plus menu", [&] { post(device::notify::open_plus_menu); },
            [&] {
                gui::VListElement& list = menu_list();
                gui::ItemElement* row = list.item(0);
                gui::ButtonElement* help = button_in(*row, u"Help");
                return Target {box_of(*help, row_origin(list, *row)), [help] { return help->is_pressed(); }};
            }},
        {"a row of the profile menu", [&] { post(device::notify::open_profile_menu); },
            [&] { return menu_row(2); }},
        {"the chooser's back button", [&] { choose(u"Applications"); },
            [&] {
                gui::ButtonElement* back = form()->chooser().back_button();
                return Target {box_of(*back), [back] { return back->is_pressed(); }};
            }},
        {"a row of the chooser", [&] { choose(u"Applications"); },
            [&] {
                gui::VListElement& list = *form()->chooser().list();
                gui::ItemElement* row = list.item(0);
                return Target {
                    box_of(*row, row_origin(list, *row)), [&list, row] { return list.pressed() == row; }};
            }},
        {"the SMS button of the card", [&] { post(device::notify::open_contact, 1); },
            [&] {
                // Row 1 of contact 1's card is the one looked up for its SMS button, so this case
                // leans on the order of the demo contact's fields.
                gui::VListElement& list = *form()->contact_card().list();
                gui::ItemElement* row = list.item(1);
                gui::ButtonElement* sms = button_in(*row, u"sms");
                return Target {box_of(*sms, row_origin(list, *row)), [sms] { return sms->is_pressed(); }};
            }},
        {"the lock knob",
            [&] {
                form()->set_lock_status(true);
                frames(10);
            },
            [&] {
                gui::ButtonElement* knob = form()->slider();
                return Target {box_of(*knob), [knob] { return knob->is_pressed(); }};
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the last case opened would cover the next target, so each case begins from the
        // bare home page.
        back_home();
        c.open();
        const Target target = c.target();
        const gui::Pair centre = target.drawn.centre();
        press(centre.x, centre.y);
        // Asked while the pointer is still down: the pressed state is what is tested, not the
        // action that a release would start.
        EXPECT_TRUE(target.pressed()) << target.drawn;
        // A cancel, so that nothing the press began goes on.
        app->dispatch_pointer({centre.x, centre.y, tick += 20, 0, 0, 1});
        frames(2);
    }
}

class HomeFurniture : public DefaultLook { };
// The turned looks keep width and height as they are and change the orientation alone; the suffix
// from look_name tells them apart.
INSTANTIATE_TEST_SUITE_P(BothDensitiesBothWays, HomeFurniture,
    testing::Values(small_screen, Look {240, 320, 96, 1}, large_screen, Look {480, 640, 192, 1}), look_name);

TEST_P(HomeFurniture, the_page_dots_are_centred_as_a_group_for_any_number_of_pages)
{
    home::IconPage& grid = *form()->grid();
    for (int pages = 1; pages <= 4; ++pages) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        // Inserting at the page index one past the last adds a page, so each round grows the grid
        // by what it lacks. Pages from earlier rounds stay.
        while (grid.page_count() < pages)
            ASSERT_EQ(grid.insert_icon(
                          grid.page_count(), 0, home::create_icon(u"clock", skin(), home::Label::shown)),
                nullptr);
        frames(2);
        int shown = 0;
        // Left starts at the far right and right at 0, so the first visible dot replaces both.
        int left = grid.size().x;
        int right = 0;
        for (int i = 0; i < home::IconPage::dot_count; ++i) {
            gui::Element* dot = grid.find(u"dot" + platform::utf8_to_utf16(std::to_string(i)));
            if (!dot->is_visible())
                continue;
            ++shown;
            left = std::min(left, dot->position().x);
            right = std::max(right, dot->position().x + dot->size().x);
        }
        EXPECT_EQ(shown, pages);
        // Both sides are twice a centre, which avoids halving odd numbers. On a grid at 0, 240
        // wide, dots from 113 to 127 add up to 240; from 113 to 128 they give 241, half a pixel
        // off centre and still within the tolerance.
        EXPECT_NEAR(left + right, 2 * grid.position().x + grid.size().x, 1);
    }
}

TEST_P(HomeFurniture, the_status_marks_clear_every_tile_and_label_of_a_full_page)
{
    fill_first_page();
    home::IconPage& grid = *form()->grid();
    for (const char16_t* mark_id : {u"nodeWiFi", u"nodeBluetooth"}) {
        const Box mark = box_of(*form()->find(mark_id));
        SCOPED_TRACE(platform::utf16_to_utf8(mark_id));
        EXPECT_TRUE(mark.inside(box_of(*form())));
        for (int cell = 0; cell < grid.icon_count(0); ++cell) {
            // Tile and label are tested apart and not as the icon's whole box, so a mark may lie
            // in the gap between them.
            gui::Element* button = grid.icon(0, cell)->child(0);
            for (const char16_t* part : {u"#normal", u"text"})
                EXPECT_FALSE(mark.meets(box_of(*button->find(part), cell_origin(grid, cell))))
                    << "cell " << cell << " " << platform::utf16_to_utf8(part);
        }
    }
}

// The badges at the widest count, the calendar's among them: each inside its tile, clear of
// the tile's texts and of the label, in the cells of both orientations.
class DefaultSkinBadges : public test_support::DeviceRootTest {
protected:
    gui::BuiltinKinds kinds;
    home::HomeKinds home_kinds;
    device::Device phone {nullptr};
};

TEST_F(DefaultSkinBadges, a_count_badge_lies_inside_its_tile_clear_of_every_text)
{
    for (const char16_t* skin_name : {u"default", u"light"}) {
        for (const int dpi : {96, 192}) {
            gui::PropertiesImpl skin(u"%app_path%/skins/bin/" + std::u16string(skin_name) + u".skin", dpi);
            ASSERT_TRUE(skin.has_skin());
            const int scale = dpi / 96;
            // Cell widths in layout units: 60 is a quarter of a 240 wide screen, 64 a fifth of a
            // 320 wide one.
            for (const int cell_width : {60, 64}) {
                for (const char16_t* key : {u"phone", u"sms", u"email", u"tasks", u"calendar"}) {
                    SCOPED_TRACE(platform::utf16_to_utf8(std::u16string(skin_name) + u" " + key) + " at "
                        + std::to_string(dpi) + " in a cell " + std::to_string(cell_width) + " wide");
                    auto icon = home::create_icon(
                        key, skin, home::Label::shown, u"\\Windows\\Start Menu\\Programs\\Calendar.lnk");
                    ASSERT_NE(icon, nullptr);
                    // Placed at zero on both axes, so that the boxes of badge, tile and texts
                    // share the cell's coordinates and need no origin.
                    icon->place_x(0, cell_width * scale);
                    icon->place_y(0, 80 * scale);
                    gui::Element* button = icon->child(0);
                    const Box badge = box_of(*icon->find(u"indicator"));
                    EXPECT_TRUE(badge.inside(box_of(*button->find(u"#normal")))) << badge;
                    // Hidden texts are included, so the badge must also stay clear of one that is
                    // not showing at the moment.
                    for (gui::TextElement* text : all_of<gui::TextElement>(*button))
                        EXPECT_FALSE(badge.meets(box_of(*text))) << platform::utf16_to_utf8(text->id());
                }
            }
        }
    }
}

class MenuLook : public DefaultLook { };
INSTANTIATE_TEST_SUITE_P(BothSkinsBothDensities, MenuLook,
    testing::Values(
        small_screen, large_screen, Look {240, 320, 96, 0, "light"}, Look {480, 640, 192, 0, "light"}),
    look_name);

TEST_P(MenuLook, a_menu_panel_is_as_tall_as_its_rows)
{
    struct Case {
        std::size_t flag;
        // In layout units, multiplied by scale() below. The profile menu's 88 is 22 for each of
        // four rows; eight such rows make 176, which leaves 28 of the plus menu's 204 for its row
        // of buttons.
        int rows_height;
    };
    // The plus menu: its row of buttons and eight rows; the profile menu: four rows.
    for (const Case& c :
        {Case {device::notify::open_plus_menu, 204}, Case {device::notify::open_profile_menu, 88}}) {
        SCOPED_TRACE(c.rows_height);
        back_home();
        post(c.flag);
        gui::VListElement& list = menu_list();
        // Together with the next line this says that no row is left unloaded at either end, so the
        // loaded height is that of the whole menu.
        EXPECT_EQ(list.above(), -1);
        EXPECT_EQ(list.below(), list.count());
        EXPECT_EQ(list.loaded_height(), c.rows_height * scale());
        EXPECT_EQ(list.size().y, c.rows_height * scale());
        // The caption above the rows and the frame's edge below them.
        EXPECT_EQ(form()->popup_menu().find(u"panel")->size().y, (c.rows_height + 30) * scale());
    }
}

TEST_P(MenuLook, the_profile_rows_show_a_picture_of_their_mode)
{
    post(device::notify::open_profile_menu);
    gui::VListElement& list = menu_list();
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        gui::ItemElement* row = list.item(index);
        ASSERT_NE(row, nullptr);
        // The pictures beside the check mark's own.
        const auto shown = [](gui::Element& root) {
            int count = 0;
            // An image without a size draws nothing and is not counted, so a picture that failed
            // to load cannot pass for one that shows.
            for (gui::ImageElement* image : all_of<gui::ImageElement>(root))
                count += image->is_visible() && image->size().x > 0 ? 1 : 0;
            return count;
        };
        // The check mark lies within the row and would be counted with it. A chosen row may give 2
        // - 1 and the others 1 - 0; both leave the one picture of the mode.
        const int pictures = shown(*row) - shown(*row->find(u"checked"));
        EXPECT_EQ(pictures, 1);
        // The row may hold no text but its caption, so a letter standing in for the picture fails
        // here.
        for (gui::TextElement* text : all_of<gui::TextElement>(*row))
            EXPECT_EQ(text->id(), u"#text") << platform::utf16_to_utf8(text->text());
    }
}

// Relative luminance of an RGB565 pixel, as contrast is reckoned.
double luminance(std::uint16_t pixel)
{
    const auto linear = [](int value, int top) {
        const double c = static_cast<double>(value) / top;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Red and blue have 5 bits and green 6, hence the tops of 31 and 63. The shift binds tighter
    // than the mask. White, 0xFFFF, comes to 1 and black to 0.
    return 0.2126 * linear(pixel >> 11, 31) + 0.7152 * linear(pixel >> 5 & 63, 63)
        + 0.0722 * linear(pixel & 31, 31);
}

double contrast(std::uint16_t a, std::uint16_t b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter one goes on top, so the order of the arguments does not matter. The 0.05 keeps
    // black from dividing by zero: white on black gives 1.05 / 0.05, or 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_P(MenuLook, the_check_mark_stands_out_from_the_menu_panel)
{
    post(device::notify::open_plus_menu);
    gui::VListElement& list = menu_list();
    // The lock screen's row, checked while the lock option is on.
    gui::ItemElement* row = list.item(5);
    ASSERT_NE(row, nullptr);
    gui::Element* mark = row->find(u"checked");
    ASSERT_TRUE(mark->is_visible());
    const Box drawn = box_of(*mark, row_origin(list, *row));
    // Surfaces of the full screen size, so that the mark's screen box indexes their pixels
    // directly.
    const gui::Pair screen {GetParam().width, GetParam().height};
    gui::RenderSurface with(screen);
    form()->popup_menu().render(with, {0, 0});
    // The same menu is drawn again without its mark, so the second picture holds the background
    // just behind it. The mark stays hidden from here on.
    mark->set_visible(false);
    gui::RenderSurface without(screen);
    form()->popup_menu().render(without, {0, 0});
    int standing_out = 0;
    for (int y = drawn.y; y < drawn.y + drawn.h; ++y)
        for (int x = drawn.x; x < drawn.x + drawn.w; ++x)
            standing_out += contrast(with.view()->row(y)[x], without.view()->row(y)[x]) >= 3.0 ? 1 : 0;
    // A sixth of the mark's square at least: its tick on the dark panel, its disc on the light.
    EXPECT_GE(standing_out * 6, drawn.w * drawn.h) << standing_out << " pixels of " << drawn;
}

class TurnedMenu : public DefaultLook { };
INSTANTIATE_TEST_SUITE_P(SmallScreenTurned, TurnedMenu, testing::Values(Look {240, 320, 96, 1}), look_name);

TEST_P(TurnedMenu, a_menu_taller_than_the_screen_fills_its_height_and_scrolls)
{
    post(device::notify::open_plus_menu);
    gui::Element* panel = form()->popup_menu().find(u"panel");
    EXPECT_EQ(panel->position().y, 0);
    EXPECT_EQ(panel->size().y, 232);
    gui::VListElement& list = menu_list();
    // The panel's 232 less the 30 for caption and edge. The rows need 204, as the upright plus
    // menu shows, so they overflow by 2 and the list must scroll.
    EXPECT_EQ(list.size().y, 202);
    EXPECT_GT(list.content_height(), list.size().y);
}

class FormRows : public DefaultLook {
protected:
    void SetUp() override
    {
        // The control-panel applets of the demo device, some with icons of their own.
        std::filesystem::create_directories(device_root.host("Windows"));
        std::filesystem::copy_file(
            std::filesystem::path(CORVANE_TEST_SOURCE_DIR) / "data/device/files/Windows/cplmain.cpl",
            device_root.host("Windows/cplmain.cpl"), std::filesystem::copy_options::overwrite_existing);
        // Opening the stream creates the file but not its folder, so My Documents must already be
        // part of the root. The files go in before the base set-up, so they are there when the
        // form starts.
        std::ofstream(device_root.host("My Documents/notes.txt")) << "Pack the charger.\n";
        DefaultLook::SetUp();
    }
};
INSTANTIATE_TEST_SUITE_P(BothDensities, FormRows, testing::Values(small_screen, large_screen), look_name);

TEST_P(FormRows, a_chooser_row_shows_one_picture_of_the_size_of_a_system_icon)
{
    choose(u"Settings");
    ASSERT_TRUE(form()->chooser().is_shown());
    const gui::Pair icon_size {
        platform::GetSystemMetrics(platform::SM_CXICON), platform::GetSystemMetrics(platform::SM_CYICON)};
    EXPECT_EQ(icon_size, (gui::Pair {32 * scale(), 32 * scale()}));
    int icons = 0;
    for (const auto& loaded : form()->chooser().list()->items()) {
        auto* row = dynamic_cast<home::AppletItem*>(loaded.get());
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(platform::utf16_to_utf8(row->title()->text()));
        // Two flags that differ mean exactly one of them is set: a row with both pictures fails,
        // and so does a row with none.
        EXPECT_NE(row->icon_node()->is_visible(), row->picture()->is_visible());
        // The two branches have different element types; the cast gives them a common one, so that
        // the reference binds to the element itself.
        const gui::Element& shown = row->icon_node()->is_visible()
            ? static_cast<gui::Element&>(*row->icon_node())
            : *row->picture();
        EXPECT_EQ(shown.size(), icon_size);
        icons += row->icon_node()->is_visible() ? 1 : 0;
    }
    // Without at least one icon of an applet's own, the loop would have tested nothing but the
    // skin's pictures.
    EXPECT_GT(icons, 0);
}

TEST_P(FormRows, a_finder_file_icon_sits_on_the_centre_of_its_row)
{
    choose(u"Finder");
    form()->finder().browse(u"/My Documents");
    frames(2);
    gui::VListElement& list = *form()->finder().list();
    // The way up, then the file.
    gui::ItemElement* row = list.item(1);
    ASSERT_NE(row, nullptr);
    const gui::Element* icon = row->find(u"iconnode");
    ASSERT_NE(icon, nullptr);
    // The file's icon is drawn at its own size, a small system icon's, from the box's corner:
    // the box must be the icon's.
    const gui::Pair small_icon {
        platform::GetSystemMetrics(platform::SM_CXSMICON), platform::GetSystemMetrics(platform::SM_CYSMICON)};
    EXPECT_EQ(small_icon, (gui::Pair {16 * scale(), 16 * scale()}));
    EXPECT_EQ(icon->size(), small_icon);
    // Both boxes are taken without an origin, in the row's own coordinates. An icon 16 high at y 3
    // in a row 22 high has its centre at 11, as the row has.
    EXPECT_EQ(box_of(*icon).centre().y, box_of(*row).centre().y);
}

class TextLook : public DefaultLook { };
INSTANTIATE_TEST_SUITE_P(BothLanguagesBothDensities, TextLook,
    testing::Values(small_screen, large_screen, Look {240, 320, 96, 0, "default", "deutsch"},
        Look {480, 640, 192, 0, "default", "deutsch"}),
    look_name);

TEST_P(TextLook, texts_with_room_for_them_show_whole)
{
    const auto expect_whole = [](gui::Element& root) {
        for (gui::TextElement* text : all_of<gui::TextElement>(root)) {
            // A hidden or empty text shows the user nothing, so its box is free to be too small.
            if (!text->is_visible() || text->text().empty())
                continue;
            EXPECT_TRUE(test::fits_its_box(*text))
                << platform::utf16_to_utf8(text->text()) << " in " << box_of(*text);
        }
    };
    {
        SCOPED_TRACE("the label of the running programs");
        home::IconPage& grid = *form()->grid();
        // Looks at the single icon in cell 3, so the case depends on the seeded order of the first
        // page.
        expect_whole(*grid.icon(0, 3));
    }
    {
        SCOPED_TRACE("the lock screen");
        form()->set_lock_status(true);
        frames(10);
        expect_whole(*form()->lock_panel());
        back_home();
    }
    {
        SCOPED_TRACE("the gesture help");
        form()->show_gesture_help(true);
        frames(40);
        // The list hands out its loaded rows; one still outside the view may not be among them and
        // then goes unchecked.
        for (const auto& row : form()->gesture_help().list()->items())
            expect_whole(*row);
        back_home();
    }
    // Ann Berg's e-mail address and Carla Moreno's web page, on rows without an SMS button.
    for (const int contact : {1, 3}) {
        SCOPED_TRACE("the card of contact " + std::to_string(contact));
        post(device::notify::open_contact, contact);
        for (const auto& row : form()->contact_card().list()->items())
            expect_whole(*row);
        back_home();
    }
}

} // namespace
