/*
 * Drives a button through its parent form with pen and key events and compares the calls its
 * listener receives. The fixture builds the button with three state children, and the recorder
 * turns each call into a line of text, so a test can compare a whole sequence. Visible state is
 * checked through the children, of which one is shown at a time. The last tests cover the key
 * table and the passing on of text.
 */
#include "gui/elements/button_element.h"

#include "gui/elements/key_table.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gui::ButtonElement;
using gui::ButtonEvent;
using gui::DragEvent;
using gui::Element;
using gui::PointerEvent;

// Writes every report as one short line, so that a sequence reads as a script.
class Recorder final : public gui::ButtonListener {
public:
    void on_click(ButtonElement&, const ButtonEvent& e) override { add("click", e.x, e.y, e.flag); }
    void on_press(ButtonElement& b, const ButtonEvent& e) override
    {
        // Press and release arrive through the same call, so the button must already have its new
        // state when it reports.
        add(b.is_pressed() ? "press" : "unpress", e.x, e.y, e.flag);
    }
    void on_drag(ButtonElement&, DragEvent& e) override
    {
        add("drag", e.dx, e.dy, 0);
        // Tells the button how much of the horizontal movement was not used; it adds this to the
        // next drag.
        e.keep_x = keep;
    }
    void add(const char* what, int a, int b, int c)
    {
        log.push_back(
            std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    std::vector<std::string> log;
    int keep = 0;
};

struct ButtonFixture : ::testing::Test {
    ButtonFixture()
    {
        auto b = std::make_unique<ButtonElement>();
        // The form takes ownership further down, so this plain pointer stays usable while the form
        // keeps the button.
        button = b.get();
        for (const char16_t* id : {u"#normal", u"#pressed", u"#disabled"}) {
            auto state = std::make_unique<Element>();
            state->set_id(id);
            b->insert_child(std::move(state), static_cast<int>(b->child_count()));
        }
        // With this border and size the button covers x 10 to 50 and y 10 to 30, so its centre is
        // 30, 20.
        b->set_border_min({10, 10});
        b->set_anchor_x(gui::Anchor::min_side);
        b->set_anchor_y(gui::Anchor::min_side);
        b->set_design_size({40, 20});
        // Comes after the loop because it looks for the state children, which have to exist by
        // then.
        b->bind_state_children();
        b->set_button_listener(&recorder);
        form.insert_child(std::move(b), 0);
        form.place_x(0, 240);
        form.place_y(0, 320);
    }
    Element* state(const char16_t* id) { return button->find(id); }
    void pen(int x, int y, bool down, bool cancelled = false)
    {
        form.mouse_button(PointerEvent {x, y, 0, 0, std::uint8_t(down), std::uint8_t(cancelled)});
    }
    void move(int x, int y) { form.mouse_move(PointerEvent {x, y, 0, 0, 1, 0}); }

    Element form;
    ButtonElement* button = nullptr;
    Recorder recorder;
};

using Log = std::vector<std::string>;

TEST_F(ButtonFixture, press_and_release_inside_clicks)
{
    pen(20, 15, true);
    EXPECT_TRUE(state(u"#pressed")->visible());
    EXPECT_FALSE(state(u"#normal")->visible());
    pen(21, 16, false);
    // A press first reports a drag of zero and then the press itself. The final 1 is the flag of
    // the click.
    EXPECT_EQ(recorder.log, (Log {"drag 0 0 0", "press 20 15 0", "unpress 21 16 0", "click 21 16 1"}));
    EXPECT_TRUE(state(u"#normal")->visible());
}

TEST_F(ButtonFixture, release_outside_or_cancelled_does_not_click)
{
    pen(20, 15, true);
    move(100, 100);
    pen(100, 100, false);
    // The drag is measured from the press: 100 - 20 = 80 and 100 - 15 = 85. The button still hears
    // of a release outside it, but no click follows.
    EXPECT_EQ(recorder.log, (Log {"drag 0 0 0", "press 20 15 0", "drag 80 85 0", "unpress 100 100 0"}));

    recorder.log.clear();
    pen(20, 15, true);
    pen(-1000000, -1000000, false, true);
    EXPECT_EQ(recorder.log.back(), "unpress -1000000 -1000000 1");
    // The three lines are the zero drag, the press and the release. The far position of the
    // cancelled release must not show up as a drag, and the flag 1 marks that the press was broken
    // off.
    EXPECT_EQ(recorder.log.size(), 3u);
}

TEST_F(ButtonFixture, disabled_while_held_never_clicks_and_shows_its_disabled_child)
{
    pen(20, 15, true);
    button->set_enabled(false);
    EXPECT_TRUE(state(u"#disabled")->visible());
    EXPECT_FALSE(state(u"#pressed")->visible());
    // The form no longer routes to a disabled child, but the capture still holds.
    pen(20, 15, false);
    EXPECT_EQ(recorder.log.back(), "unpress 20 15 1");
}

TEST_F(ButtonFixture, missing_state_children_fall_back_to_normal)
{
    delete state(u"#pressed");
    delete state(u"#disabled");
    // Binds again so that the lookup reflects the two missing children; pressed and disabled then
    // both show the normal child.
    button->bind_state_children();
    pen(20, 15, true);
    EXPECT_TRUE(state(u"#normal")->visible());
    button->set_enabled(false);
    EXPECT_TRUE(state(u"#normal")->visible());
}

TEST_F(ButtonFixture, drag_keeps_what_the_listener_did_not_use)
{
    pen(20, 15, true);
    recorder.keep = 3;
    move(30, 15); // dx 10, 3 kept
    recorder.keep = 0;
    move(32, 15); // dx 2 + the 3 kept
    // Entries 0 and 1 are the zero drag and the press.
    EXPECT_EQ(recorder.log[2], "drag 10 0 0");
    EXPECT_EQ(recorder.log[3], "drag 5 0 0");
}

TEST_F(ButtonFixture, bound_key_clicks_at_the_centre_on_release)
{
    button->set_bind_key(gui::find_key_code(u"CALL_MAKE"));
    EXPECT_EQ(button->bind_key(), 58);
    // A key other than the bound one is not consumed, so the form returns false for it.
    EXPECT_FALSE(form.on_key(gui::KeyEvent {gui::key::up, 1, 1}));
    EXPECT_TRUE(form.on_key(gui::KeyEvent {gui::key::call_make, 1, 1}));
    EXPECT_TRUE(form.on_key(gui::KeyEvent {gui::key::call_make, 1, 0})); // auto-repeat changes nothing
    EXPECT_TRUE(form.on_key(gui::KeyEvent {gui::key::call_make, 0, 1}));
    // The key gives no drag line, and the repeated key-down adds no second press. Position 30, 20
    // is the centre: 10 + 40 / 2 and 10 + 20 / 2.
    EXPECT_EQ(recorder.log, (Log {"press 30 20 0", "unpress 30 20 0", "click 30 20 1"}));
}

TEST(KeyTable, names_map_to_codes_exactly)
{
    EXPECT_EQ(gui::find_key_code(u"VOLUME_DOWN"), 64);
    EXPECT_EQ(gui::find_key_code(u"Z"), 45);
    // Names are matched by case, and an unknown name gives 0.
    EXPECT_EQ(gui::find_key_code(u"call_make"), 0);
    EXPECT_EQ(gui::find_key_name(59), u"CALL_END");
    EXPECT_TRUE(gui::find_key_name(65).empty());
}

TEST(ButtonElement, set_text_reaches_every_text_child_once)
{
    // An element that counts the texts pushed to its id.
    class Label final : public Element {
    public:
        void set_attribute(const std::u16string& name, const std::u16string& value) override
        {
            // The button hands its text to a child as an attribute named after the child's own id,
            // so other attributes are not counted.
            if (name == id())
                texts.push_back(value);
        }
        std::vector<std::u16string> texts;
    };
    ButtonElement button;
    auto label = std::make_unique<Label>();
    label->set_id(u"#text");
    Label* seen = label.get();
    button.insert_child(std::move(label), 0);
    button.set_text(u"Call");
    button.set_text(u"Call");
    // The second call carries the same text and must not be pushed to the child again.
    EXPECT_EQ(seen->texts, (std::vector<std::u16string> {u"Call"}));
    EXPECT_EQ(button.label(), u"Call");
}

} // namespace
