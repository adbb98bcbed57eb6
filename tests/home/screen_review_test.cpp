// Every screen of the home screen as a user meets it, in both skins and both languages at both
// screen sizes: the program's own objects on the demo device, built as its start builds them,
// driven by taps, each screen saved under the build tree for review and held to the checks of
// screen_checks.h against its element tree and the frame it presents.

#include "device/device.h"
#include "device/notification.h"
#include "foundation/registry.h"
#include "gui/elements/events.h"
#include "gui/elements/key_table.h"
#include "gui/shell/application.h"
#include "gui/shell/skin_choice.h"
#include "home/form_main.h"
#include "home/home_kinds.h"
#include "home/icon_page.h"
#include "home/icons/contact_icon.h"
#include "home/starter.h"
#include "platform/display/display_kit.h"
#include "platform/display/png_file.h"
#include "platform/display/screen.h"
#include "platform/host_settings.h"
#include "platform/process/modules.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"
#include "screen_checks.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::screens::Fault;
using test::screens::Placed;

struct Look {
    const char* skin;
    const char* language;
    int width;
    int height;
    int dpi;
};

std::string look_name(const Look& look);

void PrintTo(const Look& look, std::ostream* out)
{
    *out << look_name(look);
}

std::string look_name(const Look& look)
{
    return std::string(look.skin) + "_" + look.language + "_" + std::to_string(look.width) + "x"
        + std::to_string(look.height);
}

// Faults the checks find that are being mended apart from the checks, in the layout of the
// default skin (and so of the light one) and in the host's text: each is expected until its
// mending is merged, and its entry is then lifted from this table. An entry that no longer
// matches fails the case, so that none outlives its fault and hides a new one.
struct KnownFault {
    const char* item;
    const char* check;
    // Part of the look's name ("deutsch_240x320"); empty: every look.
    const char* looks;
    // Empty: every screen.
    const char* screen;
    // Part of the element's path.
    const char* where;

    bool matches(const std::string& look, const std::string& on, const Fault& fault) const
    {
        return fault.check == check && look.find(looks) != std::string::npos
            && (std::string(screen).empty() || on == screen) && fault.where.find(where) != std::string::npos;
    }
};

const std::vector<KnownFault> known_faults {
    {"the host font's ascent lies below the dots of a capital \u00DC, which its line box cuts off",
        "text fit", "deutsch", "agenda", "CalendarCaption/subject"},
};

class ScreenReview : public testing::TestWithParam<Look> {
protected:
    void SetUp() override
    {
        const Look& look = GetParam();
        setenv("CORVANE_DISPLAY", "headless", 1);
        ASSERT_TRUE(platform::set_host_setting("screen_width", std::to_string(look.width)));
        ASSERT_TRUE(platform::set_host_setting("screen_height", std::to_string(look.height)));
        ASSERT_TRUE(platform::set_host_setting("screen_dpi", std::to_string(look.dpi)));
        // A still screen on a Tuesday morning, with the appointments of the next days.
        ASSERT_TRUE(platform::set_host_setting("time_frozen", "2024-03-05 09:41:00"));
        tool({"state", "memory", "131072", "65536"});
        tool({"state", "battery", "80", "battery"});
        tool({"pim", "appointment", "add", "--subject", "Team lunch", "--start", "2024-03-05 12:30", "--end",
            "2024-03-05 13:30"});
        tool({"pim", "appointment", "add", "--subject", "Harbour festival", "--start", "2024-03-06", "--end",
            "2024-03-07", "--all-day"});
        tool({"pim", "appointment", "add", "--subject", "Night train to the north", "--start",
            "2024-03-06 22:30", "--end", "2024-03-07 06:15"});
        const std::u16string key = gui::choice_key(u"Corvane");
        ASSERT_TRUE(foundation::reg_write_string(key, u"Skin", platform::utf8_to_utf16(look.skin)));
        ASSERT_TRUE(foundation::reg_write_string(key, u"Language", platform::utf8_to_utf16(look.language)));
        // The hint that edit mode shows the first time.
        ASSERT_TRUE(foundation::reg_write_dword(key, u"First", 1));

        // As the program's start builds them.
        app = std::make_unique<gui::Application>(u"Corvane");
        app->enter_windowed(false);
        app->set_game_keys(false);
        app->enter_fullscreen(0);
        kinds = std::make_unique<home::HomeKinds>();
        phone = std::make_unique<device::Device>(platform::GetModuleHandle(nullptr));
        starter = std::make_unique<home::Starter>(u"run");
        ASSERT_NE(form(), nullptr);
        scale = look.dpi >= 192 ? 2 : 1;
    }

    void TearDown() override
    {
        for (platform::HWND window : programs)
            platform::DestroyWindow(window);
        starter.reset();
        phone.reset();
        kinds.reset();
        app.reset();
    }

    void tool(std::vector<std::string> words) const
    {
        words.insert(words.begin(), {"--root", device_root.path().string()});
        const auto result = test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

    home::FormMain* form() const { return starter->home_form(); }
    home::IconPage& grid() const { return *form()->grid(); }
    gui::PropertiesImpl& language() const { return starter->skin_properties(); }

    // One frame as the full-screen loop runs it: a step of the forms, a paint, a present.
    void frame()
    {
        platform::MSG msg;
        for (int i = 0; i < 50 && platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE); ++i) {
            platform::TranslateMessage(&msg);
            platform::DispatchMessage(&msg);
        }
        app->animate(0.04);
        tick += 40;
        platform::Display* display = app->game().display();
        ASSERT_NE(display, nullptr);
        if (!display->begin_frame())
            return;
        gui::RenderTarget target(display->back_buffer());
        app->paint_frame(target);
        display->present();
    }

    // Frames until no transition runs and the screen stayed the same for a few of them.
    void settle()
    {
        platform::Frame last;
        int same = 0;
        for (int i = 0; i < 200 && same < 6; ++i) {
            frame();
            platform::Frame now = platform::Screen::instance().last_frame();
            same = app->transition() == nullptr && now.pixels == last.pixels ? same + 1 : 0;
            last = std::move(now);
        }
    }

    void press(gui::Pair at) { app->dispatch_pointer({at.x, at.y, tick, 0, 1, 0}); }
    void move(gui::Pair at) { app->dispatch_pointer_move({at.x, at.y, tick, 0, 1, 0}); }
    void release(gui::Pair at) { app->dispatch_pointer({at.x, at.y, tick, 0, 0, 0}); }

    void tap(gui::Pair at)
    {
        press(at);
        frame();
        release(at);
        settle();
    }

    gui::Pair icon_centre(int page, int cell) const
    {
        const home::HomeIcon* icon = grid().icon(page, cell);
        EXPECT_NE(icon, nullptr) << page << "," << cell;
        if (icon == nullptr)
            return {};
        const int shift = static_cast<int>((page - grid().scroll_position()) * grid().size().x);
        return grid().position()
            + gui::Pair {static_cast<int>(icon->position_x) + shift + icon->size().x / 2,
                static_cast<int>(icon->position_y) + icon->size().y / 2};
    }

    void tap_icon(int page, int cell) { tap(icon_centre(page, cell)); }

    // A tap on the shown text of the language key (or on the text itself) in the top form.
    void tap_text(const std::u16string& key)
    {
        const std::u16string& wanted = language().translate(key);
        for (const Placed& text : test::screens::texts_of(test::screens::placed_elements(*app->top_form()))) {
            if (static_cast<gui::TextElement*>(text.element)->text() != wanted)
                continue;
            const test::screens::Rect shown = text.box.intersect(text.clip);
            tap({shown.x + shown.width / 2, shown.y + shown.height / 2});
            return;
        }
        ADD_FAILURE() << "no text " << platform::utf16_to_utf8(wanted) << " on " << screen_now;
    }

    void tap_row(gui::VListElement& list, int index)
    {
        // A row comes before the elements inside it.
        for (const Placed& row : test::screens::placed_elements(*app->top_form()))
            if (row.list == &list && row.row == index) {
                tap({row.box.x + row.box.width / 2, row.box.y + row.box.height / 2});
                return;
            }
        ADD_FAILURE() << "no row " << index << " on " << screen_now;
    }

    // The lock closes every form and menu, as does this notification of it.
    void back_home()
    {
        device::Notification close;
        close.flags[device::notify::close_forms] = 1;
        phone->post(close);
        settle();
    }

    void from_plus_menu(const std::u16string& entry)
    {
        tap_icon(0, 0);
        tap_text(entry);
    }

    bool in_disabled_row(const Placed& placed) const
    {
        const gui::PopupMenu& menu = form()->popup_menu();
        const auto& items = menu.items();
        return placed.list != nullptr && placed.list == menu.list() && placed.row >= 0
            && static_cast<std::size_t>(placed.row) < items.size()
            && items[static_cast<std::size_t>(placed.row)].enabled == 0;
    }

    // Saves the screen for review and checks it.
    void check(const std::string& screen, bool still = true)
    {
        screen_now = screen;
        if (still)
            settle();
        const platform::Frame presented = platform::Screen::instance().last_frame();
        ASSERT_FALSE(presented.empty()) << screen;
        const fs::path folder = fs::path(CORVANE_BINARY_DIR) / "screens" / "review";
        fs::create_directories(folder);
        EXPECT_TRUE(platform::write_png(presented, folder / (screen + "_" + look_name(GetParam()) + ".png")));

        std::vector<Fault> found;
        if (const int key = test::screens::key_colour_pixels(presented); key > 0)
            found.push_back({"key colour", "", std::to_string(key) + " pixels"});
        gui::Element& top = *app->top_form();
        const std::vector<Placed> elements = test::screens::placed_elements(top);
        const std::vector<Placed> texts = test::screens::texts_of(elements);
        for (const Fault& fault : test::screens::text_fit_faults(texts, presented, language()))
            found.push_back(fault);
        for (const Fault& fault : contrast(still_texts(texts)))
            found.push_back(fault);
        for (const Fault& fault : test::screens::badge_faults(elements))
            found.push_back(fault);
        for (const Fault& fault : test::screens::page_dot_faults(elements, presented.width))
            found.push_back(fault);

        std::vector<Fault> unknown;
        for (const Fault& fault : found)
            if (!expected(screen, fault))
                unknown.push_back(fault);
        EXPECT_TRUE(unknown.empty()) << screen << ":\n" << test::screens::describe(unknown);
    }

    bool expected(const std::string& screen, const Fault& fault)
    {
        const std::string look = look_name(GetParam());
        for (std::size_t i = 0; i < known_faults.size(); ++i)
            if (known_faults[i].matches(look, screen, fault)) {
                seen_known[i] = true;
                return true;
            }
        return false;
    }

    void expect_every_known_fault_seen() const
    {
        const std::string look = look_name(GetParam());
        for (std::size_t i = 0; i < known_faults.size(); ++i)
            if (look.find(known_faults[i].looks) != std::string::npos && !seen_known[i])
                ADD_FAILURE() << "the known fault \"" << known_faults[i].item
                              << "\" no longer shows: lift it from known_faults";
    }

    // In edit mode the icons wobble about the places the tree gives them; their texts are
    // the same as on the still home page.
    std::vector<Placed> still_texts(const std::vector<Placed>& texts) const
    {
        if (!grid().is_edit_mode())
            return texts;
        std::vector<Placed> still;
        for (const Placed& text : texts)
            if (text.icon == nullptr)
                still.push_back(text);
        return still;
    }

    // Paints the frame as it is and with every text recoloured, and compares the two.
    std::vector<Fault> contrast(const std::vector<Placed>& texts)
    {
        const platform::Frame presented = platform::Screen::instance().last_frame();
        gui::RenderSurface canvas({presented.width, presented.height});
        const auto paint = [&] {
            app->paint_frame(canvas);
            const platform::Surface& view = *canvas.view();
            return platform::Frame::from_rows(view.pixels(), view.pitch(), view.width(), view.height());
        };
        const platform::Frame shown = paint();
        platform::Frame recoloured;
        {
            test::screens::TextRecolouring swap(texts);
            recoloured = paint();
        }
        paint();
        return test::screens::contrast_faults(
            texts, shown, recoloured, [this](const Placed& placed) { return in_disabled_row(placed); });
    }

    void tour()
    {
        settle();
        check("home_page");
        tap_icon(0, 0);
        check("plus_menu");
        back_home();
        from_plus_menu(u"Applications");
        check("programs_chooser");
        back_home();
        from_plus_menu(u"Settings");
        check("settings_chooser");
        back_home();
        from_plus_menu(u"Contacts");
        check("contacts_list");
        tap_row(*form()->contacts_list().list_element(), 0);
        tap_row(*form()->contacts_list().list_element(), 2);
        check("contacts_list_with_two_chosen");
        tap(confirm_button());
        contact_icons();
        back_home();
        from_plus_menu(u"Finder");
        check("finder");
        tap_text(u"My Documents");
        check("finder_folder");
        back_home();
        from_plus_menu(u"Language");
        check("language_menu");
        back_home();
        from_plus_menu(u"Skin");
        check("skin_menu");
        back_home();
        tap_icon(0, 6);
        check("profile_menu");
        back_home();
        open_programs({u"Notes", u"Word Mobile", u"Pictures & Videos"});
        tap_icon(0, 3);
        check("running_programs");
        back_home();
        tap_icon(0, 13);
        check("agenda");
        back_home();
        starter->on_other_instance_started(u"runsplash");
        check("gesture_help");
        back_home();
        edit_mode();
        starter->on_other_instance_started(u"lock");
        check("lock_screen");
    }

    gui::Pair confirm_button() const
    {
        const gui::Element* button = form()->contacts_list().find(u"btnConfirm");
        EXPECT_NE(button, nullptr);
        return button == nullptr
            ? gui::Pair {}
            : button->position() + gui::Pair {button->size().x / 2, button->size().y / 2};
    }

    // The chosen contacts come onto the pages as icons; their page, and the card of one.
    void contact_icons()
    {
        settle();
        for (int page = 0; page < grid().page_count(); ++page)
            for (int cell = 0; cell < grid().icon_count(page); ++cell)
                if (dynamic_cast<home::ContactIcon*>(grid().icon(page, cell)) != nullptr) {
                    swipe_to(page);
                    check("home_page_with_contacts");
                    tap_icon(page, cell);
                    check("contact_card");
                    back_home();
                    swipe_to(0);
                    return;
                }
        ADD_FAILURE() << "no contact icon on the pages";
    }

    // Drags the pages sideways until the page is in view.
    void swipe_to(int page)
    {
        while (grid().current_page() != page) {
            const int step = grid().current_page() < page ? -1 : 1;
            const gui::Pair start {grid().size().x / 2 - step * 80 * scale, 150 * scale};
            press(start);
            for (int moved = 16; moved <= 160; moved += 16) {
                frame();
                move({start.x + step * moved * scale, start.y});
            }
            release({start.x + step * 160 * scale, start.y});
            settle();
        }
    }

    // Windows of other programs, for the switcher to list.
    void open_programs(const std::vector<std::u16string>& titles)
    {
        platform::WNDCLASS program_class;
        program_class.lpfnWndProc = platform::DefWindowProc;
        program_class.lpszClassName = u"ScreenReviewProgram";
        platform::RegisterClass(&program_class);
        for (const std::u16string& title : titles)
            programs.push_back(platform::CreateWindowEx(0, program_class.lpszClassName, title.c_str(),
                platform::WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    }

    // Held long, an icon starts edit mode; the icons wobble, so the screen never stands still.
    void edit_mode()
    {
        const gui::Pair at = icon_centre(0, 9);
        press(at);
        for (int i = 0; i < 40 && !grid().is_edit_mode(); ++i)
            frame();
        release(at);
        for (int i = 0; i < 30; ++i)
            frame();
        check("edit_mode", false);
        app->dispatch_key({gui::key::enter, 1, 1});
        app->dispatch_key({gui::key::enter, 0, 0});
        settle();
    }

    test_support::TempDeviceRoot device_root {test_support::RootContents::demo};
    std::unique_ptr<gui::Application> app;
    std::unique_ptr<home::HomeKinds> kinds;
    std::unique_ptr<device::Device> phone;
    std::unique_ptr<home::Starter> starter;
    std::vector<platform::HWND> programs;
    std::vector<bool> seen_known = std::vector<bool>(known_faults.size());
    std::uint32_t tick = 1000;
    int scale = 1;
    std::string screen_now;
};

TEST_P(ScreenReview, every_screen_is_saved_for_review_and_passes_the_checks)
{
    tour();
    expect_every_known_fault_seen();
}

INSTANTIATE_TEST_SUITE_P(BothSkinsLanguagesAndSizes, ScreenReview,
    testing::Values(Look {"default", "english", 240, 320, 96}, Look {"default", "deutsch", 240, 320, 96},
        Look {"light", "english", 240, 320, 96}, Look {"light", "deutsch", 240, 320, 96},
        Look {"default", "english", 480, 640, 192}, Look {"default", "deutsch", 480, 640, 192},
        Look {"light", "english", 480, 640, 192}, Look {"light", "deutsch", 480, 640, 192}),
    [](const testing::TestParamInfo<Look>& info) { return look_name(info.param); });

} // namespace
