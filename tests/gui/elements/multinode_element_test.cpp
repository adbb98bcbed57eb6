/*
 * Checks an element that shows one of its children at a time. The shown child changes by a click
 * on it, by set_current, by the removal of the current child, or by time when the movie is on. A
 * listener gets the new index together with a flag that tells the source of the change. The button
 * tests send pointer events through a parent form, as a real tap would arrive.
 */
#include "gui/elements/multinode_element.h"

#include "gui/elements/button_element.h"

#include <gtest/gtest.h>

namespace {

using gui::ButtonElement;
using gui::Element;
using gui::MultiNodeElement;
using gui::PointerEvent;

class Changes final : public gui::MultiNodeListener {
public:
    void on_current_changed(MultiNodeElement& m, std::uint8_t flag) override
    {
        // Reads the index inside the call, which proves it is already updated when the listener
        // hears of the change.
        seen.push_back({m.current(), flag});
    }
    std::vector<std::pair<std::uint32_t, std::uint8_t>> seen;
};

// Collects each child's own flag in entry order; the inherited visibility plays no part.
std::vector<bool> shown(const MultiNodeElement& m)
{
    std::vector<bool> v;
    for (const auto& c : m.children())
        v.push_back(c->visible());
    return v;
}

struct Buttons : ::testing::Test {
    Buttons()
    {
        auto m = std::make_unique<MultiNodeElement>();
        multi = m.get();
        for (int i = 0; i < 3; ++i) {
            auto b = std::make_unique<ButtonElement>();
            buttons.push_back(b.get());
            // A negative delay means the entry has none of its own and uses the common one.
            m->append_entry(std::move(b), -1.0);
        }
        m->set_design_size({50, 50});
        form.insert_child(std::move(m), 0);
        // Placed only after the whole tree is built, since taps are hit-tested against the layout.
        form.place_x(0, 100);
        form.place_y(0, 100);
    }
    void tap()
    {
        form.mouse_button(PointerEvent {10, 10, 0, 0, 1, 0});
        form.mouse_button(PointerEvent {10, 10, 0, 0, 0, 0});
    }
    Element form;
    MultiNodeElement* multi = nullptr;
    std::vector<ButtonElement*> buttons;
};

TEST_F(Buttons, clicks_on_the_shown_child_step_through_all_children)
{
    EXPECT_EQ(shown(*multi), (std::vector<bool> {true, false, false}));
    // The third tap wraps from the last child back to the first.
    for (std::uint32_t expected : {1u, 2u, 0u}) {
        tap();
        EXPECT_EQ(multi->current(), expected);
        EXPECT_EQ(shown(*multi)[expected], true);
    }
}

// Mended fault: an index past the entries was taken, and the next frame read beyond them.
TEST_F(Buttons, an_index_past_the_entries_is_ignored)
{
    Changes changes;
    multi->set_multinode_listener(&changes);
    multi->set_movie(true);
    // With three entries the valid indexes are 0 to 2. The frame run below would use a wrong index
    // if it had been stored.
    multi->set_current(3, 1);
    EXPECT_EQ(multi->current(), 0u);
    EXPECT_TRUE(changes.seen.empty());
    EXPECT_EQ(shown(*multi), (std::vector<bool> {true, false, false}));
    form.life_cycle(0.1);
    multi->set_current(2, 1);
    EXPECT_EQ(multi->current(), 2u);
    EXPECT_EQ(changes.seen.size(), 1u);
}

TEST_F(Buttons, a_click_on_a_hidden_child_changes_nothing)
{
    // Reported straight to the hook as a stale button would be.
    buttons[2]->button_listener()->on_click(*buttons[2], gui::ButtonEvent {0, 0, 1});
    EXPECT_EQ(multi->current(), 0u);
}

TEST_F(Buttons, listener_hears_user_changes_but_not_a_repeat)
{
    Changes changes;
    multi->set_multinode_listener(&changes);
    tap();
    multi->set_current(1, 7);
    multi->set_current(0, 7);
    // The tap reports index 1 with flag 1, the repeated index 1 is silent, and the change to 0
    // passes the caller's 7 through.
    EXPECT_EQ(changes.seen, (decltype(changes.seen) {{1, 1}, {0, 7}}));
}

TEST_F(Buttons, removing_the_current_child_keeps_one_shown)
{
    multi->set_current(2, 0);
    // The parent owns this button, so its destructor has to leave the parent's list first or it
    // would be deleted twice.
    delete buttons[2];
    EXPECT_EQ(multi->current(), 0u);
    EXPECT_EQ(shown(*multi), (std::vector<bool> {true, false}));
    EXPECT_EQ(multi->entries().size(), 2u);
}

TEST_F(Buttons, label_replaces_every_button_label)
{
    buttons[0]->set_text(u"old");
    multi->set_label(u"");
    for (ButtonElement* b : buttons)
        EXPECT_EQ(b->label(), u"");
}

TEST(MultiNodeMovie, own_delays_hold_and_one_step_per_frame)
{
    MultiNodeElement m;
    m.append_entry(std::make_unique<Element>(), -1.0);
    m.append_entry(std::make_unique<Element>(), 2.0);
    m.append_entry(std::make_unique<Element>(), -1.0);
    m.set_delay(0.5);
    m.set_movie(true);
    Changes changes;
    m.set_multinode_listener(&changes);
    struct Frame {
        double dt;
        std::uint32_t current;
    };
    // Entries 0 and 2 wait 0.5 and entry 1 waits 2.0. Thus 0.4 + 0.1 moves to 1, and 1.9 + 0.1
    // moves to 2. The frame of 1.2 covers two delays but makes one step and keeps 0.7, which is
    // enough for a step in the next frame although no time passes.
    const Frame frames[] = {{0.4, 0}, {0.1, 1}, {1.9, 1}, {0.1, 2}, {1.2, 0}, {0.0, 1}};
    for (const Frame& f : frames) {
        m.life_cycle(f.dt);
        EXPECT_EQ(m.current(), f.current) << "after " << f.dt;
    }
    // Steps made by the movie carry flag 0, unlike taps, which carry 1.
    EXPECT_EQ(changes.seen.front().second, 0);

    m.set_visible(false);
    m.life_cycle(5.0);
    // Time does not move a hidden element on, however long the frame.
    EXPECT_EQ(m.current(), 1u);
}

} // namespace
