/*
 * Drives a vertical list through a form with pen events, keys and frames and checks which rows are
 * loaded, where they lie and what gets activated. The adapter makes rows on demand and records
 * activations; its hooks let a test refuse a row, or reset or delete the list in the middle of a
 * call. Most tests call `show`, send input at form coordinates, advance time with `frames` and
 * then read the list's state. Row pointers are valid only while the row is loaded, so they are
 * looked up again by index. Many expectations follow from rows of 20 in a list of 200 at y 50,
 * which shows ten rows.
 */
#include "gui/elements/vlist_element.h"

#include "gui/elements/button_element.h"
#include "gui/elements/key_table.h"
#include "gui/graphics/render_surface.h"
#include "platform/gdi/surface.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

using gui::Element;
using gui::ItemElement;
using gui::KeyEvent;
using gui::PointerEvent;
using gui::VListElement;

// A plain row that claims no pen events. It has a child with the id of the pressed look, which the
// list shows and hides, so the tests can read the row's state from that child.
class Row final : public ItemElement {
public:
    explicit Row(int height)
    {
        set_design_size({0, height});
        auto look = std::make_unique<Element>();
        look->set_id(u"#vlist_pressed");
        insert_child(std::move(look), 0);
    }
    bool mouse_button(const PointerEvent& e) override
    {
        presses.push_back(e);
        // False leaves the press to the list, which can then treat it as a tap or a drag. The
        // events are recorded in the row's own coordinates.
        return false;
    }
    bool pressed_look() const { return find(u"#vlist_pressed")->visible(); }
    std::vector<PointerEvent> presses;
};

// A row worked through a button that covers it, as the menu's command rows are.
class ButtonRow final : public ItemElement, public gui::ButtonListener {
public:
    // Takes the adapter's `on_button` by reference, so a callback changed after the rows were made
    // is the one that runs.
    ButtonRow(int height, std::function<void()>& on_click)
        : clicked(on_click)
    {
        set_design_size({0, height});
        for (const char16_t* id : {u"#vlist_normal", u"#vlist_pressed", u"#vlist_selected"}) {
            auto look = std::make_unique<Element>();
            look->set_id(id);
            insert_child(std::move(look), child_count());
        }
        // Inserted after the looks, at the end of the children. The row is the button's listener,
        // so a click comes back to `on_click`.
        auto button = std::make_unique<gui::ButtonElement>();
        button->bind_listener(this);
        insert_child(std::move(button), child_count());
    }
    void on_click(gui::ButtonElement&, const gui::ButtonEvent&) override
    {
        // An empty `std::function` throws when called. The callback may reset the list and so
        // delete this row, which is why nothing follows the call.
        if (clicked)
            clicked();
    }
    bool shows(const char16_t* look) const { return find(look)->visible(); }

    std::function<void()>& clicked;
};

class Adapter final : public gui::VListAdapter {
public:
    void create_item(std::unique_ptr<Element>& out, VListElement&, int index) override
    {
        ++created;
        // Leaving `out` empty is how a row is refused. The call has already been counted, so
        // `created` holds requests and not rows.
        if (refuse && refuse(index))
            return;
        if (button_rows)
            out = std::make_unique<ButtonRow>(height, on_button);
        else
            out = std::make_unique<Row>(height);
    }
    void on_item_activated(VListElement& list, int index) override
    {
        // The index is noted before the hook runs, because the hook may reset or even delete the
        // list.
        activated.push_back(index);
        if (on_activate)
            on_activate(list);
    }
    int height = 20;
    int created = 0;
    std::vector<int> activated;
    std::function<bool(int)> refuse;
    std::function<void(VListElement&)> on_activate;
    bool button_rows = false;
    std::function<void()> on_button;
};

// A form of 240 x 320 with a list of 240 x 200 at y 50.
struct ListFixture : ::testing::Test {
    ListFixture()
    {
        auto l = std::make_unique<VListElement>();
        // The form owns the list; this pointer dangles once a test deletes the list.
        list = l.get();
        l->set_border_min({0, 50});
        l->set_design_size({0, 200});
        l->set_anchor_y(gui::Anchor::min_side);
        form.insert_child(std::move(l), 0);
        form.place_x(0, 240);
        form.place_y(0, 320);
        list->set_adapter(&adapter);
    }
    void show(int count)
    {
        // `reset` sets the number of rows, and `fill_viewport` loads those in view at once, so the
        // tests need no frame before looking at them.
        list->reset(count);
        list->fill_viewport();
    }
    void pen(int y, std::uint32_t t, bool down, bool cancelled = false)
    {
        // Positions are in the form's coordinates. The list begins at 50, so y 95 is 45 into the
        // list, which is row 2 while the list is not scrolled. `t` is the time in milliseconds.
        form.mouse_button(PointerEvent {100, y, t, 0, std::uint8_t(down), std::uint8_t(cancelled)});
    }
    void move(int y, std::uint32_t t) { form.mouse_move(PointerEvent {100, y, t, 0, 1, 0}); }
    void frames(int n, double dt = 0.04)
    {
        for (int i = 0; i < n; ++i)
            form.life_cycle(dt);
    }
    bool key(gui::key::Code code, bool down = true)
    {
        return form.on_key(KeyEvent {code, std::uint8_t(down), 1});
    }
    // The casts are unchecked: this one fits only while `button_rows` is false, the next only
    // while it is true.
    Row* row(int index) { return static_cast<Row*>(list->item(index)); }
    ButtonRow* button_row(int index) { return static_cast<ButtonRow*>(list->item(index)); }

    Element form;
    VListElement* list = nullptr;
    Adapter adapter;
};

TEST_F(ListFixture, short_list_loads_every_row_and_long_list_only_the_viewport)
{
    show(3);
    EXPECT_EQ(list->items().size(), 3u);
    // `above` and `below` are the indexes just outside the loaded rows. With all three loaded they
    // are -1 and 3, which are no rows at all.
    EXPECT_EQ(list->above(), -1);
    EXPECT_EQ(list->below(), 3);

    show(5000);
    EXPECT_EQ(list->items().size(), 10u);
    EXPECT_EQ(list->below(), 10);
    EXPECT_EQ(list->loaded_height(), 200);
}

TEST_F(ListFixture, refused_rows_are_dropped)
{
    bool refused = false;
    // Index 1 is refused just the first time. Once that row is dropped, the next one takes over
    // index 1 and has to be let through, so two rows remain.
    adapter.refuse = [&](int index) { return index == 1 && !std::exchange(refused, true); };
    show(3);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->items().size(), 2u);
}

TEST_F(ListFixture, tap_activates_the_row_under_the_pen)
{
    show(30);
    pen(95, 0, true); // row 2: 90..110
    EXPECT_TRUE(row(2)->pressed_look());
    // 95 - 90: the row gets the press relative to its own top.
    EXPECT_EQ(row(2)->presses.at(0).y, 5);
    move(104, 30); // inside the dead zone
    pen(104, 60, false);
    EXPECT_EQ(adapter.activated, std::vector<int> {2});
    EXPECT_FALSE(row(2)->pressed_look());
    EXPECT_EQ(list->velocity(), 0.0);
}

TEST_F(ListFixture, release_on_another_row_cancels_the_press)
{
    show(30);
    pen(95, 0, true);
    pen(135, 10, false); // row 4, no move reported in between
    EXPECT_TRUE(adapter.activated.empty());
    EXPECT_EQ(row(2)->presses.back().cancelled, 1);
}

// Mended fault: a cancelled release used to count as a release at its made-up position.
TEST_F(ListFixture, cancelled_release_neither_flings_nor_activates)
{
    show(30);
    pen(95, 0, true);
    // The position is far outside the form, so a release judged by its place would give nonsense.
    // Only the cancelled flag may count.
    form.mouse_button(PointerEvent {-1000000, -1000000, 20, 0, 0, 1});
    EXPECT_TRUE(adapter.activated.empty());
    EXPECT_EQ(row(2)->presses.back().cancelled, 1);

    // A drag of 100 px in 100 ms, enough movement to leave a speed behind if the release were an
    // ordinary one.
    pen(200, 100, true);
    move(150, 150);
    move(100, 200);
    form.mouse_button(PointerEvent {0, 0, 210, 0, 0, 1}); // an ancestor was hidden
    EXPECT_EQ(list->velocity(), 0.0);
}

TEST_F(ListFixture, drag_moves_the_rows_under_the_pen_and_cancels_the_press)
{
    show(30);
    pen(200, 0, true);
    move(185, 20);
    // The rows move the full 15 px. The dead zone delays the start of the drag but is not taken
    // off the distance.
    EXPECT_EQ(list->offset(), -15.0);
    EXPECT_EQ(list->pressed(), nullptr);
    EXPECT_TRUE(adapter.activated.empty());
    // The first move after a pause still moves the rows.
    move(175, 900);
    EXPECT_EQ(list->offset(), -25.0);
}

TEST_F(ListFixture, pulling_past_the_top_meets_resistance)
{
    show(30);
    pen(100, 0, true);
    move(140, 20); // 40 px down from the border
    // The resistance goes by the offset before the move. That was 0, so the first 40 px count in
    // full; the next 10 are scaled by 0.6 and add 6.
    EXPECT_EQ(list->offset(), 40.0);
    move(150, 40); // 1 - 2 * 40 / 200 = 0.6
    EXPECT_DOUBLE_EQ(list->offset(), 46.0);
    pen(150, 60, false);
    EXPECT_EQ(list->velocity(), 0.0); // springs back rather than flinging
    double before = list->offset();
    frames(1);
    // Springing back covers 16 px in a frame of 0.04 s. From 46 it takes three frames, the last
    // one cut short so that the list stops at 0 and does not swing past it.
    EXPECT_DOUBLE_EQ(list->offset(), before - 16.0);
    frames(10);
    EXPECT_EQ(list->offset(), 0.0);
    frames(1);
    EXPECT_EQ(list->offset(), 0.0);
}

TEST_F(ListFixture, fling_is_capped_and_slows_frame_by_frame_to_rest)
{
    show(5000);
    // The offset alone will not do, because it is taken from the first loaded row and jumps when
    // rows are unloaded. Adding the height of the `above() + 1` rows before it gives the distance
    // from the top of the list.
    auto scrolled = [&] { return (list->above() + 1) * 20 - list->offset(); };
    pen(240, 0, true);
    move(180, 30);
    move(100, 60);
    pen(40, 90, false); // 200 px up in 90 ms
    // 200 px in 0.09 s would be about 2222 px per second, so this is the cap. The first frame then
    // moves 2000 * 0.04 = 80 px.
    EXPECT_DOUBLE_EQ(list->velocity(), -2000.0);
    const double before = scrolled();
    frames(1);
    EXPECT_DOUBLE_EQ(scrolled() - before, 80.0);
    EXPECT_NEAR(list->velocity(), -1839.64, 1e-9);
    double last = -list->velocity();
    // The limit of 200 frames ends the loop if the list never comes to rest; the check after it
    // then fails instead of the test hanging.
    for (int i = 0; i < 200 && list->velocity() != 0.0; ++i) {
        frames(1);
        EXPECT_LE(-list->velocity(), last);
        last = -list->velocity();
    }
    EXPECT_EQ(list->velocity(), 0.0);
    // Rows that leave the view are unloaded on the way, so of 5000 rows little more than one view
    // is held.
    EXPECT_LE(list->items().size(), 10u + 4u);
    EXPECT_GT(list->above(), 0);
}

TEST_F(ListFixture, short_flick_does_not_fling)
{
    show(5000);
    pen(240, 0, true);
    move(140, 40);
    // 100 px in 40 ms is 2500 px per second, faster than the fling tested above, and still the
    // list stays at rest: speed alone is not enough.
    pen(140, 40, false);
    EXPECT_EQ(list->velocity(), 0.0);
}

TEST_F(ListFixture, down_key_moves_the_highlight_and_lands_on_the_next_row)
{
    show(30);
    EXPECT_TRUE(key(gui::key::down));
    // The first press only puts the highlight on row 0; it travels on from there.
    EXPECT_EQ(list->key_target(), 0.0);
    EXPECT_EQ(list->key_velocity(), 200.0);
    key(gui::key::down, false);
    double speed = 200.0;
    for (int i = 0; i < 100 && list->key_velocity() != 0.0; ++i) {
        frames(1, 0.01);
        // The speed falls towards 50 but not below it until the highlight lands, when it drops to
        // 0 at once. That zero must be kept out of the lower bound.
        if (list->key_velocity() != 0.0) {
            EXPECT_GE(list->key_velocity(), 50.0);
            EXPECT_LE(list->key_velocity(), speed);
            speed = list->key_velocity();
        }
    }
    EXPECT_EQ(list->key_target(), 1.0);
    EXPECT_EQ(list->key_velocity(), 0.0);
    auto band = list->position_of(1.0);
    EXPECT_EQ(band.y, 50.0 + 20.0);
    EXPECT_EQ(list->offset(), 0.0); // near the top the list does not scroll
}

TEST_F(ListFixture, up_key_starts_at_the_bottom_row_and_enter_activates)
{
    show(30);
    EXPECT_TRUE(key(gui::key::up));
    // The first up key starts at the last row in view, not at the last of the 30. The negative
    // speed means upwards.
    EXPECT_EQ(list->key_target(), 9.0);
    EXPECT_EQ(list->key_velocity(), -200.0);
    EXPECT_TRUE(key(gui::key::enter));
    EXPECT_EQ(adapter.activated, std::vector<int> {9});
}

TEST_F(ListFixture, holding_down_past_the_last_row_stays_on_it)
{
    show(3);
    key(gui::key::down);
    for (int i = 0; i < 300; ++i) {
        // Repeated presses without a release stand for a key held down. 300 frames are far more
        // than three rows need, so the highlight runs against the end.
        key(gui::key::down);
        frames(1, 0.02);
    }
    key(gui::key::down, false);
    frames(200, 0.02);
    EXPECT_EQ(list->key_target(), 2.0);
    EXPECT_EQ(list->key_velocity(), 0.0);
}

TEST_F(ListFixture, travelling_highlight_scrolls_the_list_to_stay_in_view)
{
    show(30);
    key(gui::key::down);
    for (int i = 0; i < 60; ++i) {
        key(gui::key::down);
        frames(1, 0.02);
        const auto spot = list->position_of(list->key_target());
        // The list spans 50 to 250, and the highlight may stick out by at most one row of 20 on
        // either side while the scrolling catches up.
        EXPECT_GE(spot.y, 50.0 - 20.0) << "frame " << i;
        EXPECT_LE(spot.y + spot.height, 250.0 + 20.0) << "frame " << i;
    }
    EXPECT_GT(list->key_target(), 12.0);
    EXPECT_GT(list->above(), 0) << "the rows above scrolled out";
}

// Mended fault: arrow keys on a list without a selectable row must do nothing.
TEST_F(ListFixture, arrows_on_a_list_without_selectable_rows_do_nothing)
{
    show(3);
    for (const auto& r : list->items())
        r->selectable = 0;
    // False tells the caller that the key was not used. The target stays at -1, which means no
    // highlight, and the frames below must cope with that.
    EXPECT_FALSE(key(gui::key::down));
    EXPECT_FALSE(key(gui::key::up));
    EXPECT_EQ(list->key_target(), -1.0);
    frames(3);
}

// Mended fault: the helpers used to divide by the height of a row that shows no pixel.
TEST_F(ListFixture, index_helpers_survive_rows_of_no_height)
{
    adapter.height = 0;
    show(3);
    // No row covers any pixel, so the search falls through to the last row.
    EXPECT_EQ(list->index_at(80.0), 2.0);
    EXPECT_EQ(list->position_of(1.0).height, 0.0);
}

// Mended fault: clearing a row's animating flag left it in the list's count.
TEST_F(ListFixture, removing_a_growing_row_lowers_the_animating_count)
{
    show(30);
    ItemElement* grown = list->item(3);
    // Less than its full 20, so the next frame counts the row as animating. The frame is kept very
    // short so that the row does not finish growing in it.
    grown->displayed_height = 5.0;
    frames(1, 0.001);
    ASSERT_EQ(list->animating(), 1);
    list->remove_index(3);
    EXPECT_EQ(list->animating(), 0);
    // The removed row is still loaded while it collapses, so the pointer may be read here. Index
    // -1 marks it as no longer part of the list; after the frames below it is gone.
    EXPECT_EQ(grown->index, -1);
    EXPECT_EQ(list->item(3)->index, 3); // the next row moved up
    frames(20);
    EXPECT_EQ(list->items().size(), 10u); // the removed row collapsed and left
    EXPECT_EQ(list->count(), 29);
}

// Mended fault: refitting used to load every row above the bottom of the list.
TEST_F(ListFixture, refit_loads_only_the_rows_that_fill_the_list)
{
    list->reset(100);
    // Only five rows follow from 95, too few to fill the view. The list moves back to show rows 90
    // to 99, so the last row above is 89.
    list->scroll_to(95);
    list->fill_viewport();
    EXPECT_EQ(list->above(), 89);
    EXPECT_EQ(list->items().size(), 10u);
    EXPECT_EQ(list->offset(), 0.0);
    // Counts the rows asked for, the ones that were thrown away included, and so catches a refit
    // that loads too many.
    EXPECT_LT(adapter.created, 20);
}

// Mended fault: the adapter may reset the list or delete it while it is being activated.
TEST_F(ListFixture, activation_that_resets_or_deletes_the_list_is_survived)
{
    show(30);
    adapter.on_activate = [](VListElement& l) { l.reset(2); };
    pen(95, 0, true);
    pen(95, 10, false);
    EXPECT_EQ(list->pressed(), nullptr);
    EXPECT_EQ(list->count(), 2);

    // Loads the two rows left by the reset, so that the pen at y 55 finds row 0.
    list->fill_viewport();
    adapter.on_activate = [](VListElement& l) { delete &l; };
    pen(55, 20, true);
    pen(55, 30, false);
    // `list` points to a deleted element now, so the form is asked instead.
    EXPECT_EQ(form.child_count(), 0u);

    adapter.on_activate = nullptr;
}

TEST_F(ListFixture, a_row_child_that_captured_the_pen_gets_the_release_and_the_row_is_not_chosen)
{
    adapter.button_rows = true;
    int clicks = 0;
    adapter.on_button = [&] { ++clicks; };
    show(30);
    pen(95, 0, true); // row 2
    // The list still notes the row as pressed although the button inside it has captured the pen.
    ASSERT_EQ(list->pressed(), button_row(2));
    EXPECT_NE(button_row(2)->captured(), nullptr);
    // The button shows that it is held; the row keeps its normal look.
    EXPECT_TRUE(button_row(2)->shows(u"#vlist_normal"));
    EXPECT_FALSE(button_row(2)->shows(u"#vlist_pressed"));
    pen(96, 10, false);
    // The release ends as a click on the button and not as an activation too; otherwise one tap
    // would act twice.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(adapter.activated.empty());
    EXPECT_EQ(list->pressed(), nullptr);
    EXPECT_TRUE(button_row(2)->shows(u"#vlist_normal"));
}

// Mended fault: a button whose click reset the list left the list touching the deleted row.
TEST_F(ListFixture, a_row_button_whose_click_resets_the_list_is_survived)
{
    adapter.button_rows = true;
    // The reset deletes the row and its button while the button's own click is still running.
    adapter.on_button = [&] { list->reset(0); };
    show(30);
    pen(95, 0, true);
    pen(95, 10, false);
    EXPECT_EQ(list->pressed(), nullptr);
    EXPECT_TRUE(list->items().empty());
    adapter.on_button = nullptr;
}

TEST_F(ListFixture, the_selected_row_shows_its_selected_look_unless_pressed)
{
    adapter.button_rows = true;
    show(30);
    list->set_selected(1);
    // Selecting swaps the looks: the selected one replaces the normal one on that row alone, and
    // -1 takes the selection away again.
    EXPECT_TRUE(button_row(1)->shows(u"#vlist_selected"));
    EXPECT_FALSE(button_row(1)->shows(u"#vlist_normal"));
    EXPECT_TRUE(button_row(0)->shows(u"#vlist_normal"));
    EXPECT_FALSE(button_row(0)->shows(u"#vlist_selected"));
    list->set_selected(-1);
    EXPECT_TRUE(button_row(1)->shows(u"#vlist_normal"));
    EXPECT_FALSE(button_row(1)->shows(u"#vlist_selected"));
}

TEST_F(ListFixture, a_pressed_selected_row_shows_its_pressed_look)
{
    // These rows have a pressed look but no normal or selected one, so the list also has to accept
    // rows that lack a look.
    show(30);
    list->set_selected(2);
    pen(95, 0, true);
    EXPECT_TRUE(row(2)->pressed_look());
    pen(95, 10, false);
    EXPECT_FALSE(row(2)->pressed_look());
}

TEST_F(ListFixture, shrinking_keeps_the_bottom_in_place)
{
    show(10);
    list->set_design_size({0, 150});
    form.place_x(0, 240);
    form.place_y(0, 320);
    // Ten rows of 20 are 200 high in a list of now 150, so 150 - 200 = -50 keeps the last row at
    // the bottom edge and pushes the top rows out.
    EXPECT_EQ(list->offset(), -50.0);
}

// Mended fault: a growing list asked only for its borders and was placed that small.
TEST(GrowingList, a_growing_list_placed_by_an_anchor_is_as_tall_as_its_rows_and_borders)
{
    Adapter adapter;
    Element form;
    auto made = std::make_unique<VListElement>();
    VListElement& list = *made;
    list.set_grow(true);
    list.set_scroll_borders(5, 5);
    list.set_anchor_y(gui::Anchor::min_side);
    form.insert_child(std::move(made), 0);
    list.set_adapter(&adapter);
    list.reset(3);
    form.place_x(0, 240);
    form.place_y(0, 320);
    // Three rows of 20 and two borders of 5. `fill_viewport` is not called, so the height has to
    // come out right from the placement alone.
    EXPECT_EQ(list.size().y, 70);
    EXPECT_EQ(list.get_height_range().minimum, 70);
}

TEST_F(ListFixture, growing_list_never_overscrolls)
{
    list->set_grow(true);
    show(30);
    pen(100, 0, true);
    move(160, 20);
    // A list of fixed height would follow the pen by 60 here. A growing one stays at its border.
    EXPECT_EQ(list->offset(), 0.0);
}

} // namespace

namespace {

// Mended fault: the highlight was drawn at the row's screen position, not where the list paints.
TEST_F(ListFixture, highlight_is_drawn_relative_to_where_the_list_paints)
{
    auto bitmap = platform::create_memory_surface(2, 2);
    // One colour everywhere, so a highlight pixel can be recognised wherever the small bitmap is
    // stretched to.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            bitmap->row(y)[x] = 0x07E0;
    list->set_highlight(gui::Picture::from_surface(std::move(bitmap)), std::make_unique<gui::CopyOp>());
    show(30);
    key(gui::key::down);
    // A very short frame, so that the highlight has hardly left row 0 when it is painted.
    frames(1, 0.001);

    // Into a surface of the list's own size, as a render cache or an animation paints it.
    gui::RenderSurface cache({240, 200});
    list->paint(cache, {0, 0});
    auto pixel = [&](int x, int y) { return cache.view()->row(y)[x]; };
    // Row 0 covers y 0 to 19 of the surface. If the list's own place in the form were added, the
    // band would start at 50, which the last check rules out.
    EXPECT_EQ(pixel(10, 0), 0x07E0);
    EXPECT_EQ(pixel(10, 19), 0x07E0);
    EXPECT_EQ(pixel(10, 21), 0x0000);
    EXPECT_EQ(pixel(10, 50), 0x0000);
}

} // namespace
