// The road of typed text on both displays: a tap opens the native control over the edit, and
// the text typed there reaches the element and the screen.

#include "gui/elements/edit_element.h"
#include "platform/display/png_file.h"
#include "platform/host_settings.h"
#include "platform/sync/wait.h"
#include "platform/utf16.h"
#include "shell_fixture.h"
#include "support/child_process.h"
#include "support/private_x_server.h"

#include <SDL.h>
#include <chrono>
#include <fstream>

namespace {

// A word with a letter outside Latin script.
constexpr char typed_utf8[] = "K\xc3\xb6\xd0\xb6";
// The same letters as typed_utf8: five bytes there, three UTF-16 units here.
constexpr const char16_t* typed_word = u"K\u00f6\u0436";

std::filesystem::path tool()
{
    // The first parent is the directory of the test program, the second the build root, so
    // build/tests/x leads to build/tools/corvane-device/corvane-device.
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "tools" / "corvane-device" / "corvane-device";
}

// Pixels inside the first edit's box (10, 10)-(110, 30) that carry its red text.
int red_pixels(const platform::Frame& frame)
{
    int count = 0;
    // Red is in the top five bits of a pixel and blue in the low five. Pure red 0xF800 gives 31
    // and 0 and counts; the blue ground 0x001F gives 0 and 31 and does not. Green is ignored.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 110; ++x)
            count += (frame.at(x, y) >> 11) >= 16 && (frame.at(x, y) & 0x1F) < 16 ? 1 : 0;
    return count;
}

class TypingEndToEnd : public test::ShellTest {
protected:
    // start() comes first because the steps after it use the app.
    void open_form()
    {
        start();
        form = std::make_unique<test::TestForm>(properties, u"FormEdit");
        app->push_form(*form, gui::Overlay::no, gui::Animate::no);
        app->enter_windowed(false);
        app->place_form(*form);
    }
    // The form was built on properties and pushed on the app, which belong to the base fixture, so
    // it goes before the base takes them down.
    void TearDown() override
    {
        form.reset();
        ShellTest::TearDown();
    }

    gui::EditElement& first() { return *dynamic_cast<gui::EditElement*>(form->find(u"first")); }

    // Puts the root option ahead of the command, so that the tool works on the device root of this
    // test.
    test_support::ChildResult run_tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--root", device_root.path().string()});
        return test_support::run_child(tool(), args);
    }

    // Serves what waits, then paints the window once.
    void settle()
    {
        pump();
        platform::InvalidateRect(app->game().window(), nullptr, platform::FALSE);
        pump();
    }

    // Runs the loop until the edit shows the text or time runs out.
    bool wait_for_text(const std::u16string& text)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (first().text() != text && std::chrono::steady_clock::now() < until) {
            // Returns after at most about 20 ms even when no message comes, so the deadline is
            // still checked.
            platform::wait_for_message(20);
            pump();
        }
        // Compares once more, so text that came with the last pump counts even if the time is up.
        return first().text() == text;
    }

    std::unique_ptr<test::TestForm> form;
};

TEST_F(TypingEndToEnd, device_tool_taps_the_edit_and_types_a_word_the_element_and_screenshot_show)
{
    if (!std::filesystem::exists(tool()))
        GTEST_SKIP() << "the device tool is not built beside the tests";
    open_form();
    auto tapped = run_tool({"tap", "20", "20"});
    ASSERT_EQ(tapped.exit_code, 0) << tapped.output;
    // The exit code tells only that the tool has finished; the app handles the tap when its own
    // loop runs.
    settle();
    ASSERT_EQ(app->focused_edit(), &first());
    ASSERT_NE(app->game().edit_window(), nullptr);

    const auto before = device_root.path() / "before.png";
    ASSERT_EQ(run_tool({"screenshot", before.string()}).exit_code, 0);
    auto typed = run_tool({"type", typed_utf8});
    ASSERT_EQ(typed.exit_code, 0) << typed.output;
    ASSERT_TRUE(wait_for_text(typed_word));
    settle();
    const auto after = device_root.path() / "after.png";
    ASSERT_EQ(run_tool({"screenshot", after.string()}).exit_code, 0);

    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return platform::decode_png(std::string(std::istreambuf_iterator<char>(in), {}));
    };
    const platform::Frame empty = read(before);
    const platform::Frame shown = read(after);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.at(10, 10), 0x001F);
    // Before typing only the caret is in the text colour.
    EXPECT_LE(red_pixels(empty), 20);
    // The margin equals the allowance for the caret. If the caret were hidden in the first picture
    // and showed 20 pixels in the second, 20 > 0 + 20 would still be false, so only drawn text can
    // pass.
    EXPECT_GT(red_pixels(shown), red_pixels(empty) + 20);
    EXPECT_TRUE(form->chars.empty());
}

TEST_F(TypingEndToEnd, sdl_text_input_reaches_the_edit_in_a_real_window)
{
    test_support::PrivateXServer x;
    if (x.display().empty())
        GTEST_SKIP() << "no X server can be started";
    // In a child that ends with _exit: SDL's client libraries keep allocations to the end.
    const std::string child_failure = test_support::failure_in_child([&] {
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("CORVANE_DISPLAY", "sdl", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        platform::set_host_setting("display_scale", "1");
        open_form();
        std::string failure;
        if (platform::Screen::instance().backend_kind() != platform::BackendKind::sdl)
            failure = "not sdl";
        SDL_Event press {};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.x = 20;
        press.button.y = 20;
        SDL_Event release = press;
        release.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&press);
        SDL_PushEvent(&release);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (app->game().edit_window() == nullptr && std::chrono::steady_clock::now() < until) {
            platform::wait_for_message(20);
            pump();
        }
        // Committed text of an input method arrives as text input, a key as a key.
        SDL_Event text {};
        text.type = SDL_TEXTINPUT;
        std::snprintf(text.text.text, sizeof text.text.text, "%sx", typed_utf8);
        SDL_PushEvent(&text);
        SDL_Event backspace {};
        backspace.type = SDL_KEYDOWN;
        backspace.key.keysym.sym = SDLK_BACKSPACE;
        SDL_PushEvent(&backspace);
        backspace.type = SDL_KEYUP;
        SDL_PushEvent(&backspace);
        if (failure.empty() && !wait_for_text(typed_word))
            failure = "text: " + platform::utf16_to_utf8(first().text());
        return failure;
    });
    EXPECT_EQ(child_failure, "");
}

} // namespace
