/*
 * Drives a popup menu through the fixture's owner, which receives openings, chosen entries and
 * cancelling alike as a name and a caption and records them as "name|caption". When the owner
 * supplies entries the menu stays open with them, and when it leaves the list empty the menu
 * closes. A plain form lies underneath, so the top form tells which of the two happened. Tests
 * call settle() after opening and before they look at rows.
 */
#include "gui/elements/text_element.h"
#include "shell_fixture.h"

namespace {

using gui::FromOutside;

class PopupMenuTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        frame = platform::create_memory_surface(240, 320);
        // This form becomes the top one again whenever the menu closes.
        app->push_form(*form_a, gui::Overlay::no, gui::Animate::no);
    }

    void settle()
    {
        // Feeds the animations 30 steps of 0.05, 1.5 in all, without waiting in real time. Each
        // step is also painted, so work that is done during painting gets its turn.
        for (int i = 0; i < 30; ++i) {
            app->animate(0.05);
            gui::RenderTarget target(*frame);
            app->paint_frame(target);
        }
    }

    gui::ItemElement& row(int index)
    {
        gui::ItemElement* found = menu->list()->item(index);
        EXPECT_NE(found, nullptr) << index;
        return *found;
    }

    std::u16string row_text(int index)
    {
        // A row without a text child gives a visible marker, so a comparison fails with a readable
        // value.
        auto* text = dynamic_cast<gui::TextElement*>(row(index).find(u"#text"));
        return text == nullptr ? u"<none>" : text->text();
    }

    std::unique_ptr<platform::Surface> frame;
};

TEST_F(PopupMenuTest, opening_from_outside_pushes_the_menu_as_an_animated_overlay)
{
    menu->open(u"Main", {}, FromOutside::yes);
    EXPECT_EQ(app->top_form(), menu.get());
    ASSERT_NE(menu->visibility_animation(), nullptr);
    EXPECT_NE(menu->visibility_animation()->direction(), 0) << "the menu pops up";
    // The caption was passed empty; what the owner receives is the language file's translation of
    // "Main".
    EXPECT_EQ(menu_owner->calls.back(), u"Main|Main menu");
    settle();
    EXPECT_EQ(menu->items().size(), 5u);
    EXPECT_EQ(row_text(0), u"Toggle");
    // An entry without text shows the translation of its name.
    EXPECT_EQ(row_text(1), u"Language");
    EXPECT_EQ(dynamic_cast<gui::TextElement*>(menu->caption())->text(), u"Main menu");
    // Entry 3 is "Off", which the owner marks as not enabled, and so its row comes from a
    // different element.
    EXPECT_EQ(row(3).id(), u"row_disabled");
}

TEST_F(PopupMenuTest, a_toggle_that_keeps_the_names_refreshes_in_place_without_hiding_the_panel)
{
    menu->open(u"Main", {}, FromOutside::yes);
    settle();
    EXPECT_FALSE(row(0).find(u"checked")->visible());
    // The address is kept because a replaced row could show the same text; only identity proves
    // that the row was bound again.
    gui::ItemElement* first = &row(0);
    // The owner flips its flag and returns the same names in the same order, which is what allows
    // a refresh in place.
    menu->on_item_activated(*menu->list(), 0);
    EXPECT_TRUE(menu->panel()->visible());
    EXPECT_EQ(menu->panel()->visibility_animation(), nullptr);
    EXPECT_EQ(&row(0), first) << "the loaded row is bound again, not replaced";
    EXPECT_TRUE(row(0).find(u"checked")->visible());
    EXPECT_EQ(app->top_form(), menu.get());
}

TEST_F(PopupMenuTest, a_command_without_entries_closes_the_menu_and_disabled_entries_do_nothing)
{
    menu->open(u"Main", {}, FromOutside::yes);
    settle();
    std::size_t calls = menu_owner->calls.size();
    // The disabled entry is tried first because the command after it closes the menu. An unchanged
    // call count shows that the owner was not even asked.
    menu->on_item_activated(*menu->list(), 3);
    EXPECT_EQ(menu_owner->calls.size(), calls);
    // The owner has no entries for "Run", so the list stays empty and the menu closes.
    menu->on_item_activated(*menu->list(), 4);
    EXPECT_EQ(menu_owner->calls.back(), u"Run|Run");
    EXPECT_EQ(app->top_form(), form_a.get());
    // Opening again from outside with the same entries still shows the menu.
    menu->open(u"Main", {}, FromOutside::yes);
    EXPECT_EQ(app->top_form(), menu.get());
}

TEST_F(PopupMenuTest, back_pressed_cancels_and_back_released_does_not)
{
    menu->open(u"Main", {}, FromOutside::yes);
    settle();
    // The second value tells a release (0) from a press (1). The release comes first, while the
    // menu is still open to show that it stays.
    menu->on_key({gui::key::backspace, 0, 1});
    EXPECT_EQ(app->top_form(), menu.get());
    app->dispatch_key({gui::key::backspace, 1, 1});
    // Cancelling reaches the owner as an empty name with an empty caption, which leaves just the
    // bar.
    EXPECT_EQ(menu_owner->calls.back(), u"|");
    EXPECT_EQ(app->top_form(), form_a.get());
}

TEST_F(PopupMenuTest, a_submenu_replaces_the_entries_in_the_open_menu)
{
    menu->open(u"Main", {}, FromOutside::yes);
    settle();
    // Entry 2 is "Skin", for which the owner fills the list with the installed skins.
    menu->on_item_activated(*menu->list(), 2);
    settle();
    // Sorted by path, the skin titled "splash" left out.
    std::vector<std::u16string> names;
    for (const auto& item : menu->items())
        names.push_back(item.name);
    EXPECT_EQ(
        names, (std::vector<std::u16string> {u"Skin#broken", u"Skin#default", u"Skin#other", u"Cancel"}));
    // Skin#default is the choice in use, so it alone among the two checked here carries the mark.
    EXPECT_EQ(menu->items()[1].checked, 1);
    EXPECT_EQ(menu->items()[2].checked, 0);
    // The Cancel entry uses the template name that the owner passed in for the submenu.
    EXPECT_EQ(menu->items()[3].element_template, u"MenuElement");
    // The translation of an untranslated key is the key.
    EXPECT_EQ(row_text(2), u"Skin#other");
    EXPECT_EQ(app->top_form(), menu.get());
}

// Mended fault: a row button whose command closed the menu left the list touching the row the
// close had deleted (a heap use after free under the sanitizer).
TEST_F(PopupMenuTest, a_row_command_button_runs_its_command_and_closes_the_menu)
{
    const std::pair<const char16_t*, const char16_t*> buttons[]
        = {{u"Help", u"Help|Help"}, {u"Minimize", u"Minimize|Minimize"}, {u"Exit", u"Exit|Exit"}};
    for (const auto& [id, call] : buttons) {
        menu->open(u"Window", {}, FromOutside::yes);
        settle();
        gui::ItemElement& commands = row(0);
        EXPECT_EQ(commands.id(), u"row_buttons");
        EXPECT_EQ(commands.selectable, 0) << "worked through its buttons, not chosen as a whole";
        // Rows are laid out from their own origin; the list puts them below its offset.
        const gui::Element& button = *commands.find(id);
        // Adds the list's place, the button's place within the row and the list's offset. The 5 by
        // 5 step lands inside the button, not on its corner.
        const gui::Pair at = menu->list()->position() + button.position() + gui::Pair {5, 5}
            + gui::Pair {0, static_cast<int>(menu->list()->offset())};
        app->dispatch_pointer({at.x, at.y, 0, 0, 1, 0});
        // The release runs the command and closes the menu, which deletes the row. After it
        // neither commands nor button may be used; the point was copied beforehand.
        app->dispatch_pointer({at.x, at.y, 10, 0, 0, 0});
        EXPECT_EQ(menu_owner->calls.back(), call);
        EXPECT_EQ(app->top_form(), form_a.get());
        // Lets the closing finish before the next round opens the menu again.
        settle();
    }
}

TEST_F(PopupMenuTest, the_separator_flag_shows_the_separator_child)
{
    menu->open(u"Window", {}, FromOutside::yes);
    settle();
    EXPECT_TRUE(row(1).find(u"separator")->visible());
    // Opens the second menu over the first without closing it, so a separator left over from the
    // earlier rows would show here.
    menu->open(u"Main", {}, FromOutside::yes);
    settle();
    EXPECT_FALSE(row(0).find(u"separator")->visible());
}

TEST_F(PopupMenuTest, the_cancel_button_tells_the_owner_and_closes_the_menu)
{
    menu->open(u"Main", {}, FromOutside::yes);
    settle();
    const gui::Element& cancel = *menu->find(u"cancel");
    const gui::Pair at = cancel.position() + gui::Pair {5, 5};
    app->dispatch_pointer({at.x, at.y, 0, 0, 1, 0});
    app->dispatch_pointer({at.x, at.y, 10, 0, 0, 0});
    EXPECT_EQ(menu_owner->calls.back(), u"|");
    EXPECT_EQ(app->top_form(), form_a.get());
}

TEST_F(PopupMenuTest, a_menu_node_without_its_panel_or_list_raises_node_not_found)
{
    struct Case {
        const char16_t* node;
        const char16_t* parent;
        const char16_t* child;
    } cases[] = {
        {u"MenuWithoutPanel", u"menu_without_panel", u"panel"},
        {u"MenuWithoutList", u"menu_without_list", u"vlist"},
    };
    for (const Case& c : cases) {
        try {
            // The constructor itself must throw; the line after it runs only if it did not.
            gui::PopupMenu broken(properties, menu_owner.get(), c.node, u"MenuElement");
            // The distance from the start of the array is the index of the case.
            ADD_FAILURE() << "no exception for the node of case " << (&c - cases);
        } catch (const pelkor::NodeNotFound& e) {
            EXPECT_EQ(e.parent_id, c.parent);
            EXPECT_EQ(e.child_name, c.child);
        }
    }
}

TEST_F(PopupMenuTest, a_missing_row_template_raises_node_not_found_in_skin)
{
    try {
        menu->open(u"Broken", {}, FromOutside::yes);
        // Kept inside the try, so the test holds whether the row is loaded on opening or during a
        // later frame.
        settle();
        ADD_FAILURE() << "no exception for a missing row template";
    } catch (const pelkor::NodeNotFoundInSkin& e) {
        EXPECT_EQ(e.node_name, u"NoSuchRow");
    }
}

} // namespace
