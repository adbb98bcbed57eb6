/*
 * Drives the platform's Edit control through messages and checks its text, caret, notices to the
 * parent and painted pixels. The edit sits under the fixture's plain parent, whose messages are
 * recorded and counted, or under an owner with a procedure of its own that picks colours or
 * destroys or hides the edit while it is calling. Characters go in as WM_CHAR and editing keys as
 * WM_KEYDOWN, and painted results are read from the screen's last frame as 16-bit pixels.
 */
#include "platform/ui/edit_control.h"

#include "platform/display/screen.h"
#include "platform/display/virtual_keys.h"
#include "platform/fail_switch.h"
#include "platform/gdi/gdi.h"
#include "ui_test_support.h"

#include <string>

using namespace platform;

namespace {

// Holds two possible parents for an edit. The owner stays null unless a case calls make_owner, and
// the tear-down allows for that.
class EditControl : public UiTest {
protected:
    void SetUp() override
    {
        // Set before the base set-up and the first window, so that a screen opened by either finds
        // it.
        setenv("CORVANE_DISPLAY", "headless", 1);
        UiTest::SetUp();
        parent = make_window(u"main", WS_VISIBLE);
    }

    // A visible top-level window of a class of its own whose procedure answers the edit's
    // calls; it goes, with its class, at the end of the case.
    HWND make_owner(const char16_t* class_name, WNDPROC proc)
    {
        WNDCLASS wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = class_name;
        RegisterClass(&wc);
        // Kept before the window is made, so that the class is removed even if the window could
        // not be created.
        owner_class = class_name;
        owner = CreateWindowEx(
            0, class_name, u"p", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
        return owner;
    }

    void TearDown() override
    {
        // A class can be unregistered only once its windows are gone, so the window goes first.
        if (owner)
            DestroyWindow(owner);
        if (owner_class)
            UnregisterClass(owner_class, nullptr);
        UiTest::TearDown();
    }

    HWND make_edit(DWORD style, int width = 100)
    {
        return CreateWindowEx(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | style, 10, 10, width, 20, parent,
            nullptr, nullptr, nullptr);
    }

    static std::u16string text(HWND edit)
    {
        // One unit more than the length leaves room for the terminator; the count GetWindowText
        // returns leaves it out, so the resize drops it. An empty edit gives a buffer of one unit
        // and then an empty string.
        std::u16string buffer(static_cast<std::size_t>(GetWindowTextLength(edit)) + 1, u'\0');
        buffer.resize(
            static_cast<std::size_t>(GetWindowText(edit, buffer.data(), static_cast<int>(buffer.size()))));
        return buffer;
    }

    // Returns the end of the selection, which is the caret's position when nothing is selected.
    static DWORD caret(HWND edit)
    {
        DWORD start = 0, end = 0;
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return end;
    }

    // Counts the change notices recorded since the list was last cleared, so the totals grow over
    // a case. The notice code is in the high half of wParam.
    int changes() const
    {
        int count = 0;
        for (const auto& s : seen)
            if (s.message == WM_COMMAND && HIWORD(s.wParam) == EN_CHANGE)
                ++count;
        return count;
    }

    HWND parent = nullptr;
    HWND owner = nullptr;
    const char16_t* owner_class = nullptr;
};

// Characters as WM_CHAR, keys as WM_KEYDOWN: "\x08" is Backspace, "\r" Enter.
struct Step {
    bool key = false;
    UINT code = 0;
};
Step typed(char16_t c)
{
    return {false, c};
}
Step pressed(UINT vk)
{
    return {true, vk};
}

TEST_F(EditControl, characters_and_editing_keys_change_the_text_as_typed)
{
    struct Case {
        const char* what;
        DWORD style;
        const char16_t* start;
        std::vector<Step> steps;
        const char16_t* text;
        DWORD caret;
    };
    // Positions count UTF-16 units, but one step crosses a whole line end or surrogate pair. In
    // "ab\r\nc" the first move left goes from 5 to 4 and the second to 2, past both units of the
    // line end; the x typed there leaves the caret at 3.
    const Case cases[] = {
        {"insert after moving left", ES_AUTOHSCROLL, u"abc", {pressed(VK_LEFT), typed(u'X')}, u"abXc", 3},
        {"backspace", ES_AUTOHSCROLL, u"abc", {typed(u'\b')}, u"ab", 2},
        {"home and delete", ES_AUTOHSCROLL, u"abc", {pressed(VK_HOME), pressed(VK_DELETE)}, u"bc", 0},
        {"end after home", ES_AUTOHSCROLL, u"abc", {pressed(VK_HOME), pressed(VK_END), typed(u'd')}, u"abcd",
            4},
        {"enter on one line", ES_AUTOHSCROLL, u"ab", {typed(u'\r')}, u"ab", 2},
        {"enter on many lines", ES_MULTILINE, u"ab", {typed(u'\r'), typed(u'c')}, u"ab\r\nc", 5},
        {"a line end is one step", ES_MULTILINE, u"ab\r\nc",
            {pressed(VK_LEFT), pressed(VK_LEFT), typed(u'x')}, u"abx\r\nc", 3},
        {"backspace over a line end", ES_MULTILINE, u"ab\r\nc", {pressed(VK_LEFT), typed(u'\b')}, u"abc", 2},
        {"home of the second line", ES_MULTILINE, u"ab\r\ncd", {pressed(VK_HOME), typed(u'x')}, u"ab\r\nxcd",
            5},
        {"a surrogate pair is one step", ES_AUTOHSCROLL, u"a\U0001F600", {typed(u'\b')}, u"a", 1},
        {"control characters are not text", ES_AUTOHSCROLL, u"a", {typed(u'\x01'), typed(u'\n')}, u"a", 1},
        {"a non-Latin letter", ES_AUTOHSCROLL, u"", {typed(u'\u00e9'), typed(u'\u0416')}, u"\u00e9\u0416", 2},
    };
    for (const Case& c : cases) {
        HWND edit = make_edit(c.style);
        ASSERT_NE(edit, nullptr);
        SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.start));
        // Puts the caret at the end of the text, where every case starts.
        const auto end = static_cast<WPARAM>(GetWindowTextLength(edit));
        SendMessage(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
        for (const Step& step : c.steps)
            SendMessage(edit, step.key ? WM_KEYDOWN : WM_CHAR, step.code, 1);
        EXPECT_EQ(text(edit), c.text) << c.what;
        EXPECT_EQ(caret(edit), c.caret) << c.what;
        DestroyWindow(edit);
    }
}

TEST_F(EditControl, typing_over_a_selection_replaces_it)
{
    HWND edit = make_edit(ES_AUTOHSCROLL);
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"hello"));
    // Takes in "ell" of "hello", so one typed letter leaves "hao".
    SendMessage(edit, EM_SETSEL, 1, 4);
    SendMessage(edit, WM_CHAR, u'a', 1);
    EXPECT_EQ(text(edit), u"hao");
    // From 0 to -1 selects the whole text.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(text(edit), u"");
}

TEST_F(EditControl, the_parent_hears_of_every_change_and_of_set_text_only_on_one_line)
{
    HWND single = make_edit(ES_AUTOHSCROLL);
    SendMessage(single, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"a"));
    EXPECT_EQ(changes(), 1);
    SendMessage(single, WM_CHAR, u'b', 1);
    SendMessage(single, WM_KEYDOWN, VK_LEFT, 1);
    SendMessage(single, WM_KEYDOWN, VK_DELETE, 1);
    // Setting the text, typing b and deleting make three. The move left reports nothing, but puts
    // the caret before a character that Delete can remove.
    EXPECT_EQ(changes(), 3);

    seen.clear();
    HWND multi = make_edit(ES_MULTILINE | ES_AUTOVSCROLL);
    SendMessage(multi, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"a\r\nb"));
    // A multi-line edit takes WM_SETTEXT without a notice, while a typed character is still
    // reported.
    EXPECT_EQ(changes(), 0);
    SendMessage(multi, WM_CHAR, u'c', 1);
    ASSERT_EQ(changes(), 1);
    EXPECT_EQ(reinterpret_cast<HWND>(seen.back().lParam), multi);
}

TEST_F(EditControl, keys_and_characters_from_the_display_reach_the_focused_control)
{
    Screen screen {BackendKind::headless};
    // The input window is the parent, so the text can reach the edit only through the focus.
    screen.set_input_window(parent);
    HWND edit = make_edit(ES_AUTOHSCROLL);
    SetFocus(edit);
    for (const char16_t c : std::u16string(u"d\u00e9j\u00e0"))
        screen.inject(InputEvent::typed(c));
    // Left steps back over the last letter, so Backspace removes the j before it.
    screen.inject(InputEvent::key_event(InputKind::key_down, VK_LEFT));
    screen.inject(InputEvent::typed(u'\b'));
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_EQ(text(edit), u"d\u00e9\u00e0");
    EXPECT_EQ(GetFocus(), edit);
    DestroyWindow(edit);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(EditControl, a_child_rectangle_is_on_the_screen_where_its_parent_puts_it)
{
    MoveWindow(parent, 5, 7, 200, 100, FALSE);
    HWND edit = make_edit(ES_AUTOHSCROLL, 50);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(edit, &rect));
    // The parent's corner 5, 7 plus the edit's 10, 10 gives 15, 17. With a size of 50 by 20 the
    // right and bottom edges are 65 and 37, one past the last pixel.
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 17);
    EXPECT_EQ(rect.right, 65);
    EXPECT_EQ(rect.bottom, 37);
    POINT corner {rect.left, rect.top};
    ASSERT_TRUE(ScreenToClient(parent, &corner));
    EXPECT_EQ(corner.x, 10);
    EXPECT_EQ(corner.y, 10);
}

TEST_F(EditControl, the_failure_switch_refuses_the_control)
{
    // The switch takes the window class's name here, and creation then returns null.
    ScopedFailure failing("Edit");
    EXPECT_EQ(make_edit(ES_AUTOHSCROLL), nullptr);
}

// A parent that colours its edit: red text on a blue brush.
LRESULT colouring_parent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Static, so that the brush handed back still exists when the control fills with it after this
    // procedure has returned.
    static HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    static HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    if (message == WM_CTLCOLOREDIT) {
        // wParam is the device context the edit draws with, so the colour set here is the one its
        // text takes.
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
        return reinterpret_cast<LRESULT>(blue);
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        FillRect(dc, &paint.rcPaint, white);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(EditControl, paints_over_its_rectangle_in_the_colours_its_parent_gives)
{
    Screen& screen = Screen::instance();
    make_owner(u"ColouringParent", colouring_parent);
    ASSERT_NE(owner, nullptr);
    HWND edit = CreateWindowEx(
        0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, owner, nullptr, nullptr, nullptr);
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"WWW"));
    SendMessage(edit, WM_PAINT, 0, 0);
    Frame frame = screen.last_frame();
    ASSERT_FALSE(frame.empty());
    // In 5-6-5 pixels 0x001F is full blue, 0xF800 full red and 0xFFFF white. The edit covers 10 to
    // 69 across and 10 to 29 down, so 69, 29 is its last pixel and 70, 30 lies outside.
    EXPECT_EQ(frame.at(10, 10), 0x001F);
    EXPECT_EQ(frame.at(69, 29), 0x001F);
    EXPECT_NE(frame.at(70, 30), 0x001F);
    // Glyph edges blend into the background; their cores are the text colour.
    int red = 0;
    int solid = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 70; ++x) {
            // The top five bits are red, from 0 to 31: 16 or more takes in half-blended edges,
            // while the solid count takes only the pure text colour.
            red += (frame.at(x, y) >> 11) >= 16 ? 1 : 0;
            solid += frame.at(x, y) == 0xF800 ? 1 : 0;
        }
    EXPECT_GT(red, 10);

    // A selection shows in the background colour on a band of the text colour.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, WM_PAINT, 0, 0);
    frame = screen.last_frame();
    int selected = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 70; ++x)
            selected += frame.at(x, y) == 0xF800 ? 1 : 0;
    // Red now fills the band around the letters instead of the letters, so there must be far more
    // of it than before.
    EXPECT_GT(selected, solid + 100);

    // The parent's paint and the control's over it come as one frame.
    const std::uint64_t presented = screen.presented_count();
    SendMessage(owner, WM_PAINT, 0, 0);
    // One more frame, not two: the parent's white must not be shown without the edit over it.
    EXPECT_EQ(screen.presented_count(), presented + 1);
    frame = screen.last_frame();
    EXPECT_EQ(frame.at(10, 10), 0x001F);
    EXPECT_EQ(frame.at(5, 5), 0xFFFF);
}

TEST_F(EditControl, a_single_line_control_scrolls_to_keep_the_caret_in_view)
{
    Screen& screen = Screen::instance();
    make_owner(u"ColouringParent", colouring_parent);
    HWND edit = CreateWindowEx(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 40, 20,
        owner, nullptr, nullptr, nullptr);
    auto inked = [&] {
        SendMessage(edit, WM_PAINT, 0, 0);
        Frame frame = screen.last_frame();
        int count = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 50; ++x)
                count += (frame.at(x, y) >> 11) >= 16 ? 1 : 0;
        return count;
    };
    // Dots first, wide letters after: the wide ones show only when the text scrolls.
    for (const char16_t c : std::u16string(u"....................WWWWWWWWWW"))
        SendMessage(edit, WM_CHAR, c, 1);
    // Typing leaves the caret behind the last W, so the wide letters must be in view; Home brings
    // back the dots, which have far less ink. An edit that did not scroll would give two equal
    // counts.
    const int at_end = inked();
    SendMessage(edit, WM_KEYDOWN, VK_HOME, 1);
    const int at_start = inked();
    EXPECT_GT(at_end, 2 * at_start);
}

// What the parent below does to the edit that tells it of a change or asks for its colours.
struct Reentry {
    UINT message = 0; // WM_COMMAND (EN_CHANGE) or WM_CTLCOLOREDIT
    bool destroy = true; // or hide
    // Counts the calls acted on: one is expected, so the edit must not call again after it is
    // destroyed or hidden.
    int done = 0;
};
// Global, as the window procedure is handed no pointer to the case. A reset record has message 0,
// which leaves the parent passive.
Reentry reentry;

LRESULT reentering_parent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_COMMAND carries other notices too, so it counts only with EN_CHANGE in the high half of
    // wParam.
    const bool change = message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE;
    if (message == reentry.message && (change || message == WM_CTLCOLOREDIT)) {
        HWND edit = reinterpret_cast<HWND>(lParam);
        ++reentry.done;
        if (reentry.destroy)
            DestroyWindow(edit);
        else
            ShowWindow(edit, SW_HIDE);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Mends the control writing and reading through the state of a control that its parent
// destroyed while the control told it of a change or asked it for colours.
TEST_F(EditControl, a_parent_may_destroy_or_hide_its_edit_while_the_edit_calls_it)
{
    make_owner(u"ReenteringParent", reentering_parent);
    ASSERT_NE(owner, nullptr);
    struct Case {
        const char* what;
        UINT message;
        bool destroy;
        UINT sent;
        WPARAM wParam;
        LPARAM lParam;
        const char16_t* text; // what a hidden control holds after the call
    };
    const auto set_text = reinterpret_cast<LPARAM>(u"new");
    // The destroyed cases have no text to compare, as the window is gone. A parent that hides the
    // edit must not undo the typing, so the x stays and gives "axb".
    const Case cases[] = {
        {"typing, destroyed", WM_COMMAND, true, WM_CHAR, u'x', 1, nullptr},
        {"backspace, destroyed", WM_COMMAND, true, WM_CHAR, u'\b', 1, nullptr},
        {"delete, destroyed", WM_COMMAND, true, WM_KEYDOWN, VK_DELETE, 1, nullptr},
        {"set text, destroyed", WM_COMMAND, true, WM_SETTEXT, 0, set_text, nullptr},
        {"painting, destroyed", WM_CTLCOLOREDIT, true, WM_PAINT, 0, 0, nullptr},
        {"typing, hidden", WM_COMMAND, false, WM_CHAR, u'x', 1, u"axb"},
        {"painting, hidden", WM_CTLCOLOREDIT, false, WM_PAINT, 0, 0, u"ab"},
    };
    for (const Case& c : cases) {
        // Disarms the parent first, as setting the starting text also reports a change and would
        // destroy the edit before the message under test.
        reentry = {};
        HWND edit = CreateWindowEx(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 60,
            20, owner, nullptr, nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
        SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ab"));
        // Between a and b, so that Backspace and Delete each have a letter to remove.
        SendMessage(edit, EM_SETSEL, 1, 1);
        reentry.message = c.message;
        reentry.destroy = c.destroy;
        SendMessage(edit, c.sent, c.wParam, c.lParam);
        EXPECT_EQ(reentry.done, 1) << c.what;
        EXPECT_EQ(IsWindow(edit) != FALSE, !c.destroy) << c.what;
        if (!c.destroy) {
            EXPECT_FALSE(IsWindowVisible(edit)) << c.what;
            EXPECT_EQ(text(edit), c.text) << c.what;
            // Disarmed again before the edit is destroyed, so that the parent does not act on
            // anything sent meanwhile.
            reentry = {};
            DestroyWindow(edit);
        }
    }
}

} // namespace
