/*
 * Exercises the native edit control that the application opens over an edit element when it takes
 * the focus. The tests compare two sides of one text: the element with its listener, and the
 * control's window, which is read and driven through messages. One control moves from edit to
 * edit, and it closes when the focus is cleared, a parent is hidden or the skin is reloaded. The
 * fixture asks the game for the control's handle on each use, so tests that must recognise a
 * closed or reused control keep a copy of the handle.
 */
#include "foundation/registry.h"
#include "gui/elements/edit_element.h"
#include "gui/elements/listeners.h"
#include "platform/display/virtual_keys.h"
#include "platform/fail_switch.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/input_panel.h"
#include "platform/ui/edit_control.h"
#include "shell_fixture.h"

namespace {

using platform::HWND;

class CountingListener final : public gui::EditListener {
public:
    void on_edit_changed(gui::EditElement&) override { ++changes; }
    int changes = 0;
};

class NativeEdit : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        // The form loads its node from the skin, so start() must have loaded one before this.
        form = std::make_unique<test::TestForm>(properties, u"FormEdit");
        app->push_form(*form, gui::Overlay::no, gui::Animate::no);
        app->enter_windowed(false);
        app->place_form(*form);
        // Both pointers are borrowed from the form's tree and looked up just once; the test that
        // reloads the skin uses neither of them afterwards.
        first = &edit(u"first");
        second = &edit(u"second");
    }
    void TearDown() override
    {
        // The form takes itself out of the application in its destructor, so it goes before the
        // base class destroys the application.
        form.reset();
        ShellTest::TearDown();
    }

    gui::EditElement& edit(const char16_t* id)
    {
        // A missing id and an element of another type both end as null here.
        auto* found = dynamic_cast<gui::EditElement*>(form->find(id));
        EXPECT_NE(found, nullptr);
        return *found;
    }

    HWND control() const { return app->game().edit_window(); }

    std::u16string control_text() const
    {
        // The reported length leaves out the terminator, which GetWindowText also writes, hence
        // the extra place. For "a\r\nb" the buffer has 5 places and is then cut to the 4
        // characters copied.
        std::u16string text(static_cast<std::size_t>(platform::GetWindowTextLength(control())) + 1, u'\0');
        text.resize(static_cast<std::size_t>(
            platform::GetWindowText(control(), text.data(), static_cast<int>(text.size()))));
        return text;
    }

    void type(const std::u16string& text)
    {
        // Characters go straight to the control without key-down messages. SendMessage returns
        // once each is handled, so the caller can check the result at once.
        for (const char16_t c : text)
            platform::SendMessage(control(), platform::WM_CHAR, c, 1);
    }

    int sip_preference()
    {
        // Starts at -1, which is neither of the states 0 and 1 the test expects, so a read that
        // leaves it untouched cannot pass for a stored one.
        int value = -1;
        foundation::reg_read_dword(foundation::hemlo_key, u"SIPPreference", value);
        return value;
    }

    std::unique_ptr<test::TestForm> form;
    gui::EditElement* first = nullptr;
    gui::EditElement* second = nullptr;
};

TEST_F(NativeEdit, line_feeds_show_as_cr_lf_and_typed_text_comes_back_with_line_feeds)
{
    second->set_text(u"a\nb");
    second->take_focus();
    ASSERT_NE(control(), nullptr);
    EXPECT_EQ(control_text(), u"a\r\nb");
    // Enter arrives as a lone carriage return. The control stores it as CR LF, while the element
    // gets a single line feed. That "c" lands behind "b" also shows that the caret opened at the
    // end.
    type(u"c\r");
    EXPECT_EQ(second->text(), u"a\nbc\n");
    EXPECT_EQ(control_text(), u"a\r\nbc\r\n");
}

TEST_F(NativeEdit, a_text_set_by_the_program_reaches_the_control_without_a_change_loop)
{
    CountingListener listener;
    first->set_edit_listener(&listener);
    first->take_focus();
    first->set_text(u"xyz");
    EXPECT_EQ(control_text(), u"xyz");
    // Writing the text into the control can make it send a change notice of its own; a count of 1
    // shows that this echo is not reported as a second change.
    EXPECT_EQ(listener.changes, 1);
    // Moves the caret behind "xyz", so that the typed character is appended wherever the program's
    // text left the caret.
    platform::SendMessage(control(), platform::WM_KEYDOWN, platform::VK_END, 1);
    type(u"!");
    EXPECT_EQ(first->text(), u"xyz!");
    EXPECT_EQ(listener.changes, 2);
}

TEST_F(NativeEdit, moving_the_focus_keeps_one_control_with_the_second_edits_place_font_colours_and_caret)
{
    first->take_focus();
    const HWND opened = control();
    // Kept for the last check: DeleteObject fails on a handle that has already been deleted.
    const platform::HBRUSH first_brush = app->game().edit_brush();
    ASSERT_NE(opened, nullptr);
    second->set_text(u"one\ntwo");
    second->take_focus();
    EXPECT_EQ(control(), opened);
    EXPECT_EQ(app->focused_edit(), second);

    platform::RECT place;
    ASSERT_TRUE(platform::GetWindowRect(opened, &place));
    // GetWindowRect answers in screen coordinates, so the corner is converted before it is
    // compared with the place inside the game window.
    platform::POINT corner {place.left, place.top};
    platform::ScreenToClient(app->game().window(), &corner);
    EXPECT_EQ(corner.x, 10);
    EXPECT_EQ(corner.y, 40);
    EXPECT_EQ(place.bottom - place.top, 40);

    platform::DWORD start = 0, end = 0;
    platform::SendMessage(opened, platform::EM_GETSEL, reinterpret_cast<platform::WPARAM>(&start),
        reinterpret_cast<platform::LPARAM>(&end));
    // The control counts "one\r\ntwo" as 3 + 2 + 3 = 8 characters, although the element's text has
    // 7. Equal ends mean a caret at the end with nothing selected.
    EXPECT_EQ(start, 8u);
    EXPECT_EQ(end, 8u);
    EXPECT_EQ(reinterpret_cast<platform::HFONT>(platform::SendMessage(opened, platform::WM_GETFONT, 0, 0)),
        second->font().handle());

    // The test plays the control's part in asking its parent for colours: the handler sets them on
    // the device context passed in and returns the background brush.
    platform::HDC dc = platform::GetDC(nullptr);
    const auto brush = reinterpret_cast<platform::HBRUSH>(
        platform::SendMessage(app->game().window(), platform::WM_CTLCOLOREDIT,
            reinterpret_cast<platform::WPARAM>(dc), reinterpret_cast<platform::LPARAM>(opened)));
    EXPECT_EQ(platform::GetTextColor(dc), platform::RGB(0, 255, 0));
    EXPECT_EQ(platform::GetBkColor(dc), platform::RGB(255, 255, 0));
    EXPECT_EQ(brush, app->game().edit_brush());
    // Mended fault: the first edit's brush was left behind.
    EXPECT_FALSE(platform::DeleteObject(first_brush));
}

TEST_F(NativeEdit, the_input_panel_state_at_closing_is_kept_and_raises_the_panel_at_the_next_opening)
{
    first->take_focus();
    platform::SIPINFO raise;
    raise.cbSize = sizeof raise;
    raise.fdwFlags = platform::SIPF_ON;
    // Raises the panel behind the application's back, so closing has to read the panel's real
    // state to store 1.
    ASSERT_TRUE(platform::SHSipInfo(platform::SPI_SETSIPINFO, 0, &raise, 0));
    app->set_edit_focus(nullptr);
    EXPECT_EQ(sip_preference(), 1);
    EXPECT_FALSE(platform::input_panel_up());

    second->take_focus();
    EXPECT_TRUE(platform::input_panel_up());
    raise.fdwFlags = platform::SIPF_OFF;
    platform::SHSipInfo(platform::SPI_SETSIPINFO, 0, &raise, 0);
    app->set_edit_focus(nullptr);
    EXPECT_EQ(sip_preference(), 0);
    first->take_focus();
    EXPECT_FALSE(platform::input_panel_up());
}

TEST_F(NativeEdit, hiding_a_parent_of_the_focused_edit_closes_the_control)
{
    edit(u"inner").take_focus();
    // The handle is copied because control() is null after closing, and IsWindow needs the old
    // value.
    const HWND opened = control();
    ASSERT_NE(opened, nullptr);
    form->find(u"group")->set_visible(false);
    EXPECT_EQ(app->focused_edit(), nullptr);
    EXPECT_EQ(control(), nullptr);
    EXPECT_FALSE(platform::IsWindow(opened));
    EXPECT_EQ(app->game().input_panel_window(), nullptr);
}

TEST_F(NativeEdit, a_control_that_cannot_be_made_leaves_the_edit_focused_without_one)
{
    {
        // The failure is limited to this block, so it covers the making of the control and nothing
        // after it.
        platform::ScopedFailure failing("Edit");
        first->take_focus();
    }
    EXPECT_EQ(app->focused_edit(), first);
    EXPECT_EQ(control(), nullptr);
    first->set_text(u"still");
    EXPECT_EQ(first->text(), u"still");
    // The null sender equals the null control handle, so comparing the two handles is not enough
    // to reject this notice; the element's text must survive it.
    platform::SendMessage(
        app->game().window(), platform::WM_COMMAND, platform::MAKEWPARAM(0, platform::EN_CHANGE), 0);
    EXPECT_EQ(first->text(), u"still");
    app->set_edit_focus(nullptr);
    EXPECT_EQ(app->focused_edit(), nullptr);
}

TEST_F(NativeEdit, reloading_the_skin_under_the_focused_edit_closes_the_control)
{
    first->take_focus();
    const HWND opened = control();
    form->reload_skin(properties);
    EXPECT_EQ(app->focused_edit(), nullptr);
    EXPECT_FALSE(platform::IsWindow(opened));
    // A late notice from the destroyed control has no result to check; the test passes if the
    // handler gets through it.
    platform::SendMessage(app->game().window(), platform::WM_COMMAND,
        platform::MAKEWPARAM(0, platform::EN_CHANGE), reinterpret_cast<platform::LPARAM>(opened));
}

TEST_F(NativeEdit, the_display_comes_back_when_the_control_closes_in_full_screen)
{
    app->set_game_keys(false);
    app->enter_fullscreen(0);
    ASSERT_NE(app->game().display(), nullptr);
    first->take_focus();
    EXPECT_EQ(app->game().display(), nullptr);
    // Asking for full screen again while the control is open must not bring the display back
    // early; only closing the control does.
    app->enter_fullscreen(1);
    EXPECT_EQ(app->game().display(), nullptr);
    app->set_edit_focus(nullptr);
    EXPECT_NE(app->game().display(), nullptr);
}

} // namespace
