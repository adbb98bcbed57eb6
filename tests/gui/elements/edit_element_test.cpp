/*
 * Checks when an edit element asks for the input focus, when it gives it up, and when it tells its
 * listener about a change. SetUp installs a recording focus as the current one, so requests caused
 * by presses, new text, hiding or destruction land in one list, where a null pointer means the
 * focus was given up. The label tests load composite elements from a second skin and follow a text
 * change from the inner edit to the hint, the clear button and the outside listener.
 */
#include "gui/elements/edit_element.h"

#include "element_fixture.h"
#include "gui/elements/button_element.h"
#include "gui/elements/edit_focus.h"
#include "gui/elements/label_edit_element.h"
#include "gui/skin/pelkor.h"

namespace gui {
namespace {

// Stands for the application: records every request and keeps the focus as asked.
class RecordingFocus final : public EditFocus {
public:
    EditElement* focused_edit() const override { return focus; }
    void set_edit_focus(EditElement* element) override
    {
        calls.push_back(element);
        focus = element;
    }

    EditElement* focus = nullptr;
    // Keeps repeats and nulls in order, so a refresh of an edit that already has the focus shows
    // up as a second entry.
    std::vector<EditElement*> calls;
};

class CountingListener final : public EditListener {
public:
    void on_edit_changed(EditElement& edit) override { changed.push_back(&edit); }
    std::vector<EditElement*> changed;
};

class EditElements : public test::ElementSkinTest {
protected:
    void SetUp() override
    {
        ElementSkinTest::SetUp();
        edits = std::make_unique<PropertiesImpl>(test::install_skin(device_root, "edits"), 96);
        // A failure here leaves SetUp before the focus is installed and skips the test body;
        // TearDown still runs and only clears the pointer.
        ASSERT_TRUE(edits->has_skin());
        edits->parse_text(u"SLIDE_TO_UNLOCK=Slide to unlock");
        EditFocus::set_current(&focus);
    }
    // The recorder is a member of the fixture and dies with it, so the current pointer is cleared
    // first. Edits local to a test body are already gone by now and could still reach the
    // recorder.
    void TearDown() override { EditFocus::set_current(nullptr); }

    PointerEvent press(bool down)
    {
        PointerEvent event;
        event.x = 5;
        event.y = 5;
        event.down = down ? 1 : 0;
        return event;
    }

    std::unique_ptr<PropertiesImpl> edits;
    RecordingFocus focus;
};

TEST_F(EditElements, a_press_takes_the_focus_once)
{
    EditElement edit;
    // The handler is called directly, so the edit needs neither a parent nor a layout for the
    // press to count.
    edit.mouse_button(press(true));
    edit.mouse_button(press(false));
    edit.mouse_button(press(true));
    EXPECT_EQ(focus.calls, (std::vector<EditElement*> {&edit}));
}

TEST_F(EditElements, hiding_a_parent_of_the_focused_edit_gives_the_focus_up)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*edits, u"EditInGroup"));
    auto& edit = part<EditElement>(root, u"name");
    edit.take_focus();
    // The edit's own flag stays set; it learns of the hiding through its parent and answers with a
    // null request.
    part(root, u"group").set_visible(false);
    EXPECT_EQ(focus.calls, (std::vector<EditElement*> {&edit, nullptr}));
}

TEST_F(EditElements, hiding_an_edit_without_the_focus_asks_nothing)
{
    EditElement edit;
    edit.set_visible(false);
    EXPECT_TRUE(focus.calls.empty());
}

TEST_F(EditElements, a_new_text_tells_the_listener_once_and_refreshes_the_focused_control)
{
    EditElement edit;
    CountingListener listener;
    edit.set_edit_listener(&listener);
    edit.set_text(u"abc");
    EXPECT_EQ(listener.changed.size(), 1u);
    EXPECT_TRUE(focus.calls.empty());

    edit.take_focus();
    // An equal text is dropped even while focused: no notification and no second request. Only
    // "abcd" below adds one of each.
    edit.set_text(u"abc");
    EXPECT_EQ(listener.changed.size(), 1u);
    edit.set_text(u"abcd");
    EXPECT_EQ(listener.changed.size(), 2u);
    EXPECT_EQ(focus.calls, (std::vector<EditElement*> {&edit, &edit}));
}

// Mended fault: the control went on reporting to an element a skin reload had deleted.
TEST_F(EditElements, destroying_the_focused_edit_closes_the_control_first)
{
    auto edit = std::make_unique<EditElement>();
    // Kept because the owning pointer is empty after the reset; it is compared, not dereferenced.
    EditElement* address = edit.get();
    edit->take_focus();
    edit.reset();
    EXPECT_EQ(focus.calls, (std::vector<EditElement*> {address, nullptr}));
    EXPECT_EQ(focus.focus, nullptr);
}

TEST_F(EditElements, characters_notify_only_while_focused_and_are_always_taken)
{
    EditElement edit;
    CountingListener listener;
    edit.set_edit_listener(&listener);
    EXPECT_TRUE(edit.on_char(u"a"));
    EXPECT_TRUE(listener.changed.empty());
    edit.take_focus();
    // An empty string is reported as taken, yet counts as no change even with the focus.
    EXPECT_TRUE(edit.on_char(u""));
    EXPECT_TRUE(listener.changed.empty());
    EXPECT_TRUE(edit.on_char(u"a"));
    EXPECT_EQ(listener.changed.size(), 1u);
}

TEST_F(EditElements, label_edit_shows_the_hint_or_the_clear_button_after_loading)
{
    struct Case {
        const char16_t* node;
        bool hint_shown;
    };
    // Exactly one of hint and clear button is visible right after loading, before any text change
    // has been made by the test.
    for (const Case& c : {Case {u"LabelEmpty", true}, Case {u"LabelFilled", false}}) {
        LabelEditElement label;
        ASSERT_TRUE(label.load_from_skin(*edits, c.node));
        // Ten characters cover "LabelEmpty" fully and "LabelFilled" up to its last letter, enough
        // to tell the cases apart. A much shorter node name would be read past its end.
        EXPECT_EQ(label.hint()->visible(), c.hint_shown) << std::string(c.node, c.node + 10);
        EXPECT_EQ(label.clear()->visible(), !c.hint_shown);
    }
    LabelEditElement label;
    ASSERT_TRUE(label.load_from_skin(*edits, u"LabelEmpty"));
    EXPECT_EQ(label.hint()->text(), u"Slide to unlock");
    EXPECT_EQ(label.edit()->background_color(), (Colour {1, 2, 3, 255}));
}

TEST_F(EditElements, label_edit_states_follow_the_text_and_clear_empties_it)
{
    LabelEditElement label;
    ASSERT_TRUE(label.load_from_skin(*edits, u"LabelEmpty"));
    CountingListener owner;
    // The outside listener is set on the label, not on the inner edit, so the label can update its
    // own parts and still pass the change on.
    label.set_edit_listener(&owner);
    label.edit()->set_text(u"x");
    EXPECT_FALSE(label.hint()->visible());
    EXPECT_TRUE(label.clear()->visible());

    label.on_click(*label.clear(), ButtonEvent {});
    EXPECT_EQ(label.edit()->text(), u"");
    EXPECT_TRUE(label.hint()->visible());
    EXPECT_FALSE(label.clear()->visible());
    // One entry for the typed "x" and one for the clearing; both name the inner edit as the
    // source.
    EXPECT_EQ(owner.changed, (std::vector<EditElement*> {label.edit(), label.edit()}));
}

TEST_F(EditElements, label_edit_without_clear_keeps_only_the_hint_in_step)
{
    LabelEditElement label;
    ASSERT_TRUE(label.load_from_skin(*edits, u"LabelWithoutClear"));
    // The clear button is optional, so the text change below has to work with a null pointer here.
    EXPECT_EQ(label.clear(), nullptr);
    label.edit()->set_text(u"x");
    EXPECT_FALSE(label.hint()->visible());
}

TEST_F(EditElements, label_edit_without_its_edit_or_hint_names_what_is_missing)
{
    struct Case {
        const char16_t* node;
        const char16_t* missing;
    };
    // In the last case a child with the right name but another kind counts as missing, just like
    // an absent one.
    const Case cases[] = {
        {u"LabelWithoutEdit", u"#edit"},
        {u"LabelWithoutHint", u"#text"},
        {u"LabelEditOfOtherKind", u"#edit"},
    };
    for (const Case& c : cases) {
        LabelEditElement label;
        try {
            label.load_from_skin(*edits, c.node);
            // Adds a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const pelkor::NodeNotFound& error) {
            EXPECT_EQ(error.parent_id, u"search");
            EXPECT_EQ(error.child_name, c.missing);
        }
    }
}

} // namespace
} // namespace gui
