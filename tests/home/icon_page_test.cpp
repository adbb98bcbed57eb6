/*
 * Drives an IconPage grid with pen events and hand-stepped frames, then checks where icons end up,
 * which page shows and what is painted. The fixture's helpers share one grid and one clock, now:
 * the pen helpers stamp their events with it, and frames moves it on in step with life_cycle. Time
 * therefore passes only when a test says so, which makes holds, flicks and page turns repeatable.
 * Order matters in the tests: a hold needs frames between press and release, and icons need frames
 * after an insertion to reach their cells.
 */
#include "home/icon_page.h"

#include "gui/elements/multinode_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/skin/pelkor.h"
#include "home/icons/create_icon.h"
#include "home_fixture.h"

#include <gtest/gtest.h>

namespace {

using gui::PointerEvent;
using home::IconPage;

// Pixels of 16 bits, 5-6-5: red fills the top five bits, yellow adds the six green ones, blue is
// the low five. In the first test red is a tile, yellow the dot of the page shown and blue the dot
// of another page.
constexpr std::uint16_t red = 0xF800;
constexpr std::uint16_t yellow = 0xFFE0;
constexpr std::uint16_t blue = 0x001F;

class IconPageTest : public test::HomeSkinTest {
protected:
    void SetUp() override
    {
        HomeSkinTest::SetUp();
        grid = make_grid();
    }

    // Runs the grid for the given time and moves the clock by the same amount, so frame time and
    // event time stamps stay together. The default step makes frames(0.6) thirty calls and 600 ms.
    void frames(double seconds, double dt = 0.02)
    {
        // The small margin keeps rounding from adding a frame when the summed steps land a hair
        // below the end.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            grid->life_cycle(dt);
            // Adding 0.5 rounds to the nearest millisecond; plain truncation could lose one
            // whenever dt * 1000 falls just short.
            now += static_cast<std::uint32_t>(dt * 1000 + 0.5);
        }
    }
    // Press and release both go through mouse_button and differ only in the fifth field, 1 with
    // the pen down and 0 with it up. Moves have their own entry point.
    void press(int x, int y) { grid->mouse_button(PointerEvent {x, y, now, 0, 1, 0}); }
    void move(int x, int y) { grid->mouse_move(PointerEvent {x, y, now, 0, 1, 0}); }
    void release(int x, int y) { grid->mouse_button(PointerEvent {x, y, now, 0, 0, 0}); }
    // A press held still until edit mode starts, and released.
    void enter_edit_mode(int x, int y)
    {
        // An icon under the pen would be picked up, so callers press at (200, 300). That is column
        // 3, row 3, cell 15, which a page of 15 icons leaves empty.
        press(x, y);
        frames(0.6);
        release(x, y);
        ASSERT_TRUE(grid->is_edit_mode());
    }
    void tap(int x, int y, std::uint32_t ms = 50)
    {
        // No frame runs between the two events, so the grid can tell the length of the tap only
        // from their time stamps.
        press(x, y);
        now += ms;
        release(x, y);
    }
    // Pen moves of step pixels along x, one every 100 ms with a frame in between.
    void drag_x(int from, int to, int step, int y = 40)
    {
        press(from, y);
        for (int x = from; x != to;) {
            // The last step is cut to end exactly at the target, so the loop ends even where step
            // does not divide the distance.
            x = to > from ? std::min(x + step, to) : std::max(x - step, to);
            // The clock moves 100 ms before each pen move, so step sets the speed: 8 pixels make
            // 80 pixels a second, 40 make 400.
            frames(0.1, 0.05);
            move(x, y);
        }
        release(to, y);
    }
    std::vector<std::u16string> tags(int page) const
    {
        // Tags in cell order, so one comparison checks both which icons a page holds and their
        // sequence. An icon that is no tile, such as plus, reads as "-".
        std::vector<std::u16string> out;
        for (int i = 0; i < grid->icon_count(page); ++i)
            out.push_back(tag_at(*grid, page, i));
        return out;
    }
    int total() const
    {
        // Counts over all pages, which shows an icon lost or doubled wherever it went.
        int n = 0;
        for (int k = 0; k < grid->page_count(); ++k)
            n += grid->icon_count(k);
        return n;
    }
    gui::MultiNodeElement& dot(int i) const
    {
        // Builds the name from one digit, so i must lie in 0 to 9: dot(2) looks up "dot2".
        const std::u16string name = u"dot" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        return *dynamic_cast<gui::MultiNodeElement*>(grid->find(name));
    }
    std::uint16_t pixel_after_paint(int x, int y)
    {
        // Tests also call this only for its painting: a grid that has been drawn no longer counts
        // as dirty until something asks again.
        surface.recreate({240, 320});
        grid->render(surface, {0, 0});
        return surface.view()->row(y)[x];
    }

    std::unique_ptr<IconPage> grid;
    gui::RenderSurface surface;
    std::uint32_t now = 1000;
};

TEST_F(IconPageTest, icons_settle_in_their_cells_and_paint_there_with_one_dot_per_page)
{
    fill(*grid, 0, 6);
    frames(1.0);
    // Index 5 in rows of four is column 1, row 1: x = 1 * 60 and y = 1 * 80.
    const home::HomeIcon* sixth = grid->icon(0, 5);
    EXPECT_EQ(sixth->position_x, 60.0);
    EXPECT_EQ(sixth->position_y, 80.0);
    EXPECT_EQ(sixth->size(), (gui::Pair {60, 80}));
    // The first point lies one pixel inside the sixth cell, the second one pixel inside the empty
    // seventh. The points at y 310 are the first dot and the place where a second would be.
    EXPECT_EQ(pixel_after_paint(61, 81), red);
    EXPECT_EQ(pixel_after_paint(121, 81), 0);
    EXPECT_EQ(pixel_after_paint(4, 310), yellow);
    EXPECT_EQ(pixel_after_paint(12, 310), 0);

    fill(*grid, 1, 1);
    fill(*grid, 2, 1);
    frames(0.1);
    EXPECT_TRUE(dot(2).visible());
    EXPECT_FALSE(dot(3).visible());
    EXPECT_EQ(pixel_after_paint(12, 310), blue);
}

TEST_F(IconPageTest, a_full_page_passes_its_last_icon_to_the_first_page_with_room)
{
    // The last argument is the first tag: page 0 holds 0 to 13 with one cell free, page 1 is full
    // with 100 to 114. The insertion on page 1 pushes out 114, which lands in that free cell.
    fill(*grid, 0, 14, 0);
    fill(*grid, 1, 15, 100);
    ASSERT_EQ(grid->insert_icon(1, 0, tile(u"new")), nullptr);
    EXPECT_EQ(grid->icon_count(0), 15);
    EXPECT_EQ(tag_at(*grid, 0, 14), u"114");
    EXPECT_EQ(tag_at(*grid, 1, 0), u"new");
    EXPECT_EQ(grid->icon_count(1), 15);

    // Both pages are full now. The icon at the end of page 0 is 114 again, and with no room
    // anywhere it gets a third page.
    ASSERT_EQ(grid->insert_icon(0, 0, tile(u"more")), nullptr);
    EXPECT_EQ(grid->page_count(), 3);
    EXPECT_EQ(tags(2), (std::vector<std::u16string> {u"114"}));
}

// The cell just past the end of a full tenth page has no place in the grid; the icon comes back
// to the caller rather than being lost.
TEST_F(IconPageTest, the_cell_past_a_full_tenth_page_gives_the_icon_back)
{
    for (int k = 0; k < IconPage::max_pages; ++k)
        fill(*grid, k, 15, 100 * k);
    // Cells run from 0 to 14, so 15 is one past the end.
    auto refused = grid->insert_icon(9, 15, tile(u"x"));
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->visible());
    EXPECT_EQ(total(), 150);

    // Cell 3 does exist, so the same icon is taken although all ten pages are full. The last icon
    // of that page, 914, moves to an eleventh page.
    ASSERT_EQ(grid->insert_icon(9, 3, std::move(refused)), nullptr);
    EXPECT_EQ(grid->page_count(), 11);
    EXPECT_EQ(tags(10), (std::vector<std::u16string> {u"914"}));
}

TEST_F(IconPageTest, an_icon_dropped_past_a_full_tenth_page_goes_back_to_its_cell)
{
    for (int k = 0; k < IconPage::max_pages; ++k)
        fill(*grid, k, 15, 100 * k);
    frames(0.5);
    // (30, 40) is the middle of cell 0, so the hold lifts the icon tagged 0.
    press(30, 40);
    frames(0.6);
    ASSERT_NE(grid->dragged(), nullptr);
    // Out to the right edge and back, always over the last cell, until the last page shows.
    for (int k = 0; k < 9; ++k) {
        // Reaching the right edge turns one page, and moving back off it allows the next turn.
        // Nine rounds lead from page 0 to page 9.
        move(230, 300);
        move(200, 300);
    }
    ASSERT_EQ(grid->scroll_target(), 9.0);
    // The drop falls on cell 15 of a full page, which takes no icon. The lifted one must return to
    // cell 0 of page 0, with no other icon displaced for good.
    release(200, 300);
    EXPECT_EQ(grid->dragged(), nullptr);
    EXPECT_EQ(total(), 150);
    EXPECT_EQ(tag_at(*grid, 0, 0), u"0");
    for (int k = 0; k < IconPage::max_pages; ++k)
        EXPECT_EQ(grid->icon_count(k), 15) << k;
}

TEST_F(IconPageTest, a_grid_without_pages_or_size_gives_page_0_and_no_cell)
{
    // Zero and negative values are raised to 1, so each count stays usable as a divisor.
    grid->set_grid(0, -3, 0);
    EXPECT_EQ(grid->columns(), 1);
    EXPECT_EQ(grid->rows(), 1);
    EXPECT_EQ(grid->icons_per_page(), 1);
    EXPECT_EQ(grid->current_page(), 0);
    EXPECT_EQ(grid->cell_at({5, 5}).page, 0);
    EXPECT_EQ(grid->cell_at({5, 5}).cell, -1);
    // Even placed at no width and no height the grid keeps cells of 1 by 1.
    grid->place_x(0, 0);
    grid->place_y(0, 0);
    EXPECT_EQ(grid->cell_size(), (gui::Pair {1, 1}));
    // A whole hold, drag and release runs with no page to work on; it must leave neither an icon
    // nor a page behind.
    press(5, 5);
    frames(0.6);
    move(40, 5);
    release(40, 5);
    frames(0.1);
    grid->stop_drag_mode();
    EXPECT_EQ(grid->page_count(), 0);
    EXPECT_EQ(grid->take_icon(0, 0), nullptr);
    EXPECT_EQ(grid->icon_count(-1), 0);
}

TEST_F(IconPageTest, a_long_press_enters_edit_mode_and_the_next_frame_picks_up_the_icon)
{
    fill(*grid, 0, 3);
    frames(1.0);
    // (70, 30) lies in cell 1. Ten frames of 0.05 s are not enough, the eleventh starts edit mode
    // and the twelfth lifts the icon.
    press(70, 30);
    frames(0.5, 0.05);
    EXPECT_FALSE(grid->is_edit_mode());
    frames(0.05, 0.05);
    ASSERT_TRUE(grid->is_edit_mode());
    EXPECT_EQ(grid->dragged(), nullptr);
    EXPECT_TRUE(dynamic_cast<test::TileIcon*>(grid->icon(0, 0))->mark->visible());
    // Edit mode adds an empty page at the end; stop_drag_mode takes it away again below if nothing
    // was dropped there.
    EXPECT_EQ(grid->page_count(), 2);
    frames(0.05, 0.05);
    ASSERT_NE(grid->dragged(), nullptr);
    EXPECT_EQ(dynamic_cast<const test::TileIcon*>(grid->dragged())->tag, u"1");
    frames(1.0);
    // Held at half its width and three quarters of its height.
    EXPECT_EQ(grid->dragged()->position_x, 40.0);
    // With the pen at (70, 30) and an icon of 60 by 80 this gives 70 - 30 = 40 and 30 - 60 = -30,
    // so a lifted icon may reach above the grid.
    EXPECT_EQ(grid->dragged()->position_y, -30.0);

    // x 200 is in column 3 but short of the edge that turns pages. Only two icons remain in the
    // cells, so the drop goes to the end of the row.
    move(190, 30);
    move(200, 30);
    release(200, 30);
    EXPECT_EQ(tags(0), (std::vector<std::u16string> {u"0", u"2", u"1"}));
    grid->stop_drag_mode();
    EXPECT_FALSE(grid->is_edit_mode());
    EXPECT_EQ(grid->page_count(), 1);
    EXPECT_FALSE(dynamic_cast<test::TileIcon*>(grid->icon(0, 0))->mark->visible());
}

TEST_F(IconPageTest, a_long_press_on_an_empty_cell_picks_up_nothing)
{
    fill(*grid, 0, 3);
    press(200, 200);
    frames(1.0);
    EXPECT_TRUE(grid->is_edit_mode());
    EXPECT_EQ(grid->dragged(), nullptr);
    release(200, 200);
    EXPECT_EQ(total(), 3);
}

TEST_F(IconPageTest, a_dragged_icon_turns_the_page_once_at_an_edge_until_the_pen_returns)
{
    // Spreads over three pages as 15, 15 and 1.
    fill(*grid, 0, 31);
    frames(1.0);
    press(30, 40);
    frames(0.6);
    ASSERT_NE(grid->dragged(), nullptr);
    // The left edge of the first page has no page to turn to, so the target stays 0.
    move(10, 40);
    EXPECT_EQ(grid->scroll_target(), 0.0);
    move(120, 40);
    move(230, 40);
    EXPECT_EQ(grid->scroll_target(), 1.0);
    // Still at the edge: another move there must not turn a second page. Only the return to the
    // middle allows the next turn.
    move(235, 40);
    EXPECT_EQ(grid->scroll_target(), 1.0);
    move(120, 40);
    move(230, 40);
    EXPECT_EQ(grid->scroll_target(), 2.0);
    release(230, 40);
    EXPECT_EQ(total(), 31);
    bool on_page_2 = false;
    for (int i = 0; i < grid->icon_count(2); ++i)
        on_page_2 |= tag_at(*grid, 2, i) == u"0";
    EXPECT_TRUE(on_page_2);
}

TEST_F(IconPageTest, a_quick_tap_on_the_corner_deletes_removable_icons_only)
{
    fill(*grid, 0, 2);
    // Stands between tiles 1 and 2 and cannot be removed, so it tests that the corner tap respects
    // removable().
    ASSERT_EQ(grid->insert_icon(0, 2, home::create_icon(u"plus", *skin, home::Label::shown)), nullptr);
    fill(*grid, 0, 2, 2);
    frames(1.0);
    enter_edit_mode(200, 300);
    now += 1000;

    // (110, 10) is near the top right corner of cell 1. The place is right, but 200 ms is too
    // long, while the 50 ms of the later taps is short enough.
    tap(110, 10, 200);
    EXPECT_EQ(total(), 5) << "a slow tap deletes nothing";
    now += 1000;
    tap(90, 40);
    EXPECT_EQ(total(), 5) << "a tap off the corner deletes nothing";
    now += 1000;
    tap(110, 10);
    EXPECT_EQ(tags(0), (std::vector<std::u16string> {u"0", u"-", u"2", u"3"}));
    // The tap stays pending after a deletion: the next one only clears it.
    now += 1000;
    tap(50, 10);
    EXPECT_EQ(total(), 4);
    now += 1000;
    // After the deletion the plus icon has moved up into cell 1, so the same point now hits it.
    tap(110, 10);
    EXPECT_EQ(total(), 4) << "the plus icon stays";
    now += 1000;
    // The tap on the plus icon stayed pending too, so this one only clears it and the identical
    // tap after it deletes icon 0.
    tap(50, 2);
    EXPECT_EQ(total(), 4);
    now += 1000;
    tap(50, 2);
    EXPECT_EQ(tags(0), (std::vector<std::u16string> {u"-", u"2", u"3"}));
}

TEST_F(IconPageTest, a_release_snaps_by_distance_and_a_flick_by_speed)
{
    struct Case {
        const char* name;
        int from;
        int to;
        int step;
        double page;
    };
    // On a page 240 pixels wide, 96 pixels are 0.4 page and 144 are 0.6. The flick covers only 80,
    // a third of a page, but at five times the speed of the slow drags.
    for (const Case c : {
             Case {"0.4 page slowly snaps back", 200, 104, 8, 0.0},
             Case {"0.6 page slowly moves on", 200, 56, 8, 1.0},
             Case {"a short flick moves on", 200, 120, 40, 1.0},
             Case {"past the first page snaps back", 40, 100, 6, 0.0},
         }) {
        // A fresh grid for each case, so no scroll position or speed carries over.
        grid = make_grid();
        fill(*grid, 0, 20);
        now += 1000;
        drag_x(c.from, c.to, c.step);
        EXPECT_EQ(grid->scroll_target(), c.page) << c.name;
        frames(1.0);
        EXPECT_EQ(grid->scroll_position(), c.page) << c.name;
        EXPECT_EQ(grid->current_page(), static_cast<int>(c.page)) << c.name;
    }
}

TEST_F(IconPageTest, past_the_first_page_the_pages_follow_the_pen_at_half_speed)
{
    fill(*grid, 0, 20);
    press(40, 40);
    // This move starts on the page itself, so its 12 of 240 pixels count in full: 0.05. The next
    // 48 pixels, 0.2 page, start past the first page and count half: 0.1.
    move(52, 40);
    EXPECT_DOUBLE_EQ(grid->scroll_position(), -0.05);
    move(100, 40);
    EXPECT_DOUBLE_EQ(grid->scroll_position(), -0.05 - 0.1);
}

TEST_F(IconPageTest, a_tap_reaches_the_icons_button_and_a_drag_cancels_it)
{
    fill(*grid, 0, 2);
    frames(1.0);
    auto* second = dynamic_cast<test::TileIcon*>(grid->icon(0, 1));
    tap(90, 40);
    EXPECT_EQ(second->clicks, 1);
    // The pen moves 20 pixels but stays inside cell 1, so it is the movement and not leaving the
    // button that cancels the click.
    press(90, 40);
    move(110, 40);
    release(110, 40);
    EXPECT_EQ(second->clicks, 1);
}

TEST_F(IconPageTest, an_idle_grid_asks_for_no_redraw_and_edit_mode_for_every_frame)
{
    // A second page off the screen, whose icons are never painted, asks for nothing either.
    fill(*grid, 0, 20);
    frames(1.0);
    // Painting uses up the redraw request left from settling; the frames after it must not raise a
    // new one.
    pixel_after_paint(0, 0);
    frames(0.1);
    EXPECT_FALSE(grid->dirty());

    enter_edit_mode(200, 300);
    for (int i = 0; i < 3; ++i) {
        pixel_after_paint(0, 0);
        frames(0.02);
        EXPECT_TRUE(grid->dirty());
    }
}

// A grid whose icons stand in their cells passes them by in its frames; whatever may change
// them brings the placing back: a new size, a new icon, a wake after the icons answered a
// notification.
TEST_F(IconPageTest, a_settled_grid_places_its_icons_again_when_anything_may_have_changed_them)
{
    // Drawn and left alone, the icons stand still and ask for nothing.
    const auto settle = [&] {
        frames(1.0);
        pixel_after_paint(0, 0);
        frames(0.1);
        ASSERT_FALSE(grid->dirty());
    };
    fill(*grid, 0, 6);
    settle();
    home::HomeIcon* sixth = grid->icon(0, 5);
    // Twice the width makes cells of 480 / 4 = 120, so the icon in column 1 moves to x 120. The
    // height stays as it was.
    grid->place_x(0, 480);
    frames(1.0);
    EXPECT_EQ(sixth->position_x, 120.0);
    EXPECT_EQ(sixth->size(), (gui::Pair {120, 80}));
    grid->place_x(0, 240);

    settle();
    ASSERT_EQ(grid->insert_icon(0, 0, tile(u"new")), nullptr);
    frames(1.0);
    // The insertion at cell 0 pushed the sixth icon to index 6: column 2, x 120.
    EXPECT_EQ(grid->icon(0, 6)->position_x, 120.0);

    settle();
    // Fetched again because index 5 holds another icon since the insertion.
    sixth = grid->icon(0, 5);
    sixth->request_layout();
    sixth->make_dirty();
    // The wake makes the settled grid look at its icons again; one frame must then carry out the
    // layout the icon asked for.
    grid->wake();
    frames(0.02);
    EXPECT_FALSE(sixth->layout_pending());
    EXPECT_TRUE(grid->dirty());
}

TEST_F(IconPageTest, stopping_edit_mode_drops_empty_pages_and_keeps_the_page_shown)
{
    fill(*grid, 0, 1);
    // Inserting on page 2 leaves page 1 empty between two used ones. Two flicks then bring page 2
    // into view.
    ASSERT_EQ(grid->insert_icon(2, 0, tile(u"far")), nullptr);
    for (int i = 0; i < 2; ++i) {
        now += 1000;
        drag_x(200, 120, 40);
        frames(1.0);
    }
    ASSERT_EQ(grid->scroll_position(), 2.0);
    grid->stop_drag_mode();
    // The page of "far" becomes page 1, and position and target drop from 2 to 1 in the same call,
    // with no frame run, so the same icons stay in view.
    EXPECT_EQ(grid->page_count(), 2);
    EXPECT_EQ(grid->scroll_position(), 1.0);
    EXPECT_EQ(grid->scroll_target(), 1.0);
    EXPECT_EQ(tags(1), (std::vector<std::u16string> {u"far"}));
}

TEST_F(IconPageTest, a_node_without_all_ten_dots_is_refused)
{
    // The dots are looked up while loading, so a bad skin fails here and not when a later page
    // first needs its dot.
    IconPage broken;
    EXPECT_THROW(broken.load_from_skin(*skin, u"MissingDot"), pelkor::NodeNotFound);
}

} // namespace
