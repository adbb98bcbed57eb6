/*
 * Loads buttons, a multi-node element, a table and a list from skin nodes and checks that the
 * attributes read there show up in how the elements behave. Each test goes beyond the stored value
 * where it can: keys are sent, time is advanced and widths are handed out. The expected numbers
 * belong to nodes of the skin the fixture supplies, so the two have to change together.
 */
#include "gui/elements/bind_child.h"
#include "gui/elements/key_table.h"
#include "interactive_fixture.h"

namespace {

using gui::ButtonElement;
using gui::KeyEvent;
using gui::MultiNodeElement;
using gui::VListElement;

class SkinLoadedKinds : public test::InteractiveSkinTest { };

class Clicks final : public gui::ButtonListener {
public:
    void on_click(ButtonElement&, const gui::ButtonEvent& e) override { at.push_back({e.x, e.y}); }
    std::vector<gui::Pair> at;
};

TEST_F(SkinLoadedKinds, button_reads_its_key_its_label_and_its_state_children)
{
    auto form = load_form(u"Buttons");
    ButtonElement* call = nullptr;
    Clicks clicks;
    ASSERT_TRUE(gui::try_bind_child(call, *form, u"call", static_cast<gui::ButtonListener*>(&clicks)));
    EXPECT_EQ(call->bind_key(), gui::key::call_make);
    auto* label = dynamic_cast<gui::TextElement*>(call->find(u"#text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"CALL");
    // Nothing has been pressed yet, so the normal look is the visible one; the key press below
    // swaps it for the pressed look.
    EXPECT_TRUE(call->find(u"#normal")->visible());

    EXPECT_TRUE(form->on_key(KeyEvent {gui::key::call_make, 1, 1}));
    EXPECT_TRUE(call->find(u"#pressed")->visible());
    EXPECT_FALSE(call->find(u"#normal")->visible());
    EXPECT_TRUE(form->on_key(KeyEvent {gui::key::call_make, 0, 1}));
    // Press and release of the bound key together make one click, and a click made by key still
    // carries a position.
    ASSERT_EQ(clicks.at.size(), 1u);
    EXPECT_EQ(clicks.at[0], (gui::Pair {30, 20}));

    auto* odd = dynamic_cast<ButtonElement*>(form->find(u"odd"));
    ASSERT_NE(odd, nullptr);
    // A key name that matches no entry exactly gives code 0 instead of failing the load.
    EXPECT_EQ(odd->bind_key(), 0) << "key names are matched exactly";
}

TEST_F(SkinLoadedKinds, multinode_reads_delays_and_labels_its_buttons)
{
    MultiNodeElement movie;
    movie.load(skin, skin.find_node(u"Movie"));
    ASSERT_EQ(movie.entries().size(), 3u);
    EXPECT_NE(movie.entries()[0].button, nullptr);
    EXPECT_EQ(movie.entries()[1].button, nullptr);
    EXPECT_EQ(movie.entries()[1].delay, 2.0);
    EXPECT_EQ(movie.entries()[2].delay, -1.0) << "a delay that does not parse";
    EXPECT_EQ(movie.entries()[2].button->label(), u"same");
    EXPECT_FALSE(movie.child(1)->visible());

    movie.life_cycle(0.5);
    EXPECT_EQ(movie.current(), 1u);
    // Entry 1 has a delay of 2.0. After 1.9 it is still current; the next 0.1 brings the sum to
    // 2.0 and moves on, so time adds up over the frames and reaching the delay is enough.
    movie.life_cycle(1.9);
    EXPECT_EQ(movie.current(), 1u);
    movie.life_cycle(0.1);
    EXPECT_EQ(movie.current(), 2u);
}

TEST_F(SkinLoadedKinds, table_reads_ratios_and_a_negative_one_takes_no_share)
{
    auto table = gui::create_element_by_type(u"htable");
    table->load(skin, skin.find_node(u"Row"));
    table->place_x(0, 120);
    // The widths use up the whole 120: 50 + 30 + 40. The last child therefore starts at 80.
    EXPECT_EQ(table->child(0)->size().x, 50);
    EXPECT_EQ(table->child(1)->size().x, 30);
    EXPECT_EQ(table->child(2)->size().x, 40);
    EXPECT_EQ(table->child(2)->position().x, 80);
}

TEST_F(SkinLoadedKinds, list_reads_its_borders_and_flags)
{
    VListElement list;
    list.load(skin, skin.find_node(u"List"));
    EXPECT_EQ(list.scroll_border_min(), 6);
    EXPECT_EQ(list.scroll_border_max(), 4);
    EXPECT_TRUE(list.grow());
    EXPECT_TRUE(list.locked());
    list.reset(0);
    // Even with no rows the list starts at its upper scroll border, so the offset is 6 and not 0.
    EXPECT_EQ(list.offset(), 6.0);
}

} // namespace
