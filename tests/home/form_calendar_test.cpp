#include "home/forms/form_calendar.h"

#include "device/device.h"
#include "forms_fixture.h"
#include "gui/elements/text_element.h"
#include "home/forms/calendar_rows.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"

#include <filesystem>
#include <fstream>

namespace {

using foundation::DateTime;
using home::FormCalendar;

DateTime at(int year, int month, int day, int hour, int minute)
{
    return DateTime::from_fields({year, month, day, hour, minute, 0.0});
}

class CalendarFormTest : public test::FormsScreenTest {
protected:
    // Wednesday, 30 December 2026, ten in the morning.
    void SetUp() override
    {
        FormsScreenTest::SetUp();
        // The expected rows hang on this date, so the clock is frozen before a test opens the
        // form. At ten o'clock the Standup of seed() is over and its Lunch still to come.
        ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-12-30 10:00:00"));
    }
    void TearDown() override
    {
        // The form goes before the phone, whose calendar it shows.
        form.reset();
        phone.reset();
    }

    // Makes the phone before the form that reads from it. To open a second time, a test first
    // resets form, phone and app, as the size test does.
    void open(test::ScreenSize size = {})
    {
        start(size);
        phone = std::make_unique<device::Device>(nullptr);
        form = std::make_unique<FormCalendar>(properties);
    }

    // Puts the tool's common words in front, so that the caller's options follow the command. If
    // the tool fails, the assertion leaves only this function: the test is marked as failed but
    // runs on without the appointment.
    void add(std::vector<std::string> words)
    {
        words.insert(words.begin(), {"--root", device_root.path().string(), "pim", "appointment", "add"});
        const auto result = test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
        ASSERT_EQ(result.exit_code, 0) << result.output;
    }

    // Five appointments, four of which get a row. Standup ended before ten; Gym repeats daily from
    // the 20th, and as today's ended at eight, its next is tomorrow at seven. Late show crosses
    // midnight and Holiday carries the all-day flag.
    void seed()
    {
        add({"--subject", "Standup", "--start", "2026-12-30 09:00", "--end", "2026-12-30 09:30"});
        add({"--subject", "Lunch", "--start", "2026-12-30 12:00", "--end", "2026-12-30 13:30"});
        add({"--subject", "Late show", "--start", "2026-12-31 22:00", "--end", "2027-01-01 01:00"});
        add({"--subject", "Holiday", "--start", "2027-01-01", "--end", "2027-01-02", "--all-day"});
        add({"--subject", "Gym", "--start", "2026-12-20 07:00", "--end", "2026-12-20 08:00", "--recurrence",
            "daily"});
    }

    // What each row shows: the header's text, or the time and subject of an appointment.
    std::vector<std::u16string> row_texts()
    {
        std::vector<std::u16string> texts;
        for (int i = 0; i < form->list()->count(); ++i) {
            std::unique_ptr<gui::Element> row;
            // Made through the form and not taken from the list, so that rows out of view are read
            // too.
            form->create_item(row, *form->list(), i);
            auto* time = dynamic_cast<gui::TextElement*>(row->find(u"time"));
            auto* subject = dynamic_cast<gui::TextElement*>(row->find(u"subject"));
            // A header row has no time element, and its text sits in the subject.
            texts.push_back((time != nullptr ? time->text() + u" " : u"") + subject->text());
        }
        return texts;
    }

    // Formats the expected times with DateTime itself, so that no test spells out a clock format.
    static std::u16string span(DateTime start, DateTime end)
    {
        return DateTime::time_text(start) + u"-" + DateTime::time_text(end);
    }

    // The calendar program as a stand-in that obeys WM_CLOSE.
    void install_calendar_program()
    {
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
        const auto path = device_root.host("Windows/poutlook.exe");
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test launches it.
        std::ofstream(path, std::ios::binary)
            << platform::write_standin_description({u"Calendar", u"CalendarStandin", "", true});
    }

    // Closes the stand-ins started, once their windows are up, so that none outlives the root.
    static void close_calendar_programs(std::size_t started)
    {
        // The callback is a plain function pointer and cannot capture, so the vector to fill
        // travels through the LPARAM.
        auto windows = [] {
            std::vector<platform::HWND> found;
            platform::EnumWindows(
                [](platform::HWND window, platform::LPARAM list) {
                    char16_t name[32] = {};
                    platform::GetClassName(window, name, 32);
                    if (std::u16string_view(name) == u"CalendarStandin")
                        reinterpret_cast<std::vector<platform::HWND>*>(list)->push_back(window);
                    return platform::TRUE;
                },
                reinterpret_cast<platform::LPARAM>(&found));
            return found;
        };
        test_support::eventually([&] { return windows().size() >= started; });
        for (platform::HWND window : windows())
            platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
        test_support::eventually([&] { return windows().empty(); });
    }

    std::unique_ptr<device::Device> phone;
    std::unique_ptr<FormCalendar> form;
};

TEST_F(CalendarFormTest, the_agenda_lists_the_coming_appointments_of_three_days_under_their_headers)
{
    seed();
    open();
    form->show({120, 160});
    settle();
    EXPECT_EQ(app->top_form(), form.get());
    // -1, -2 and -3 are the headers of today, tomorrow and the day after. Lunch is entry 0, Gym 1,
    // Late show 2 and Holiday 3. Late show begins tomorrow but ends the day after, so it already
    // brings the third header with it.
    EXPECT_EQ(form->row_list(), (std::vector<int> {-1, 0, -2, 1, -3, 2, 3}));
    EXPECT_EQ(row_texts(),
        (std::vector<std::u16string> {u"Today",
            span(at(2026, 12, 30, 12, 0), at(2026, 12, 30, 13, 30)) + u" Lunch", u"Tomorrow",
            span(at(2026, 12, 31, 7, 0), at(2026, 12, 31, 8, 0)) + u" Gym", u"Day after tomorrow",
            span(at(2026, 12, 31, 22, 0), at(2027, 1, 1, 1, 0)) + u" Late show", u"All day Holiday"}));
}

// Entry 1, Late show, touches both tomorrow and the day after and is the first to do so, hence -2
// and -3 in a row with nothing between them.
TEST_F(CalendarFormTest, an_entry_over_midnight_first_of_its_days_gets_both_headers_in_front)
{
    add({"--subject", "Late show", "--start", "2026-12-31 22:00", "--end", "2027-01-01 01:00"});
    add({"--subject", "Began yesterday", "--start", "2026-12-29 18:00", "--end", "2026-12-30 11:00"});
    open();
    form->show({120, 160});
    // The one that began yesterday and has not ended is today's.
    EXPECT_EQ(form->row_list(), (std::vector<int> {-1, 0, -2, -3, 1}));
    EXPECT_EQ(form->entries()[0].subject, u"Began yesterday");
}

TEST_F(CalendarFormTest, no_appointments_give_an_empty_list_without_headers)
{
    open();
    form->show({120, 160});
    EXPECT_EQ(form->list()->count(), 0);
}

TEST_F(CalendarFormTest, the_time_of_a_row_tells_all_day_several_days_or_the_span)
{
    open();
    // The limit is a length of 24 hours, not midnight: 09:00 to 09:00 the next day is several
    // days, one minute less is still a span. The all-day flag outweighs the length, as the first
    // case also lasts 24 hours.
    const struct {
        DateTime start;
        DateTime end;
        int all_day;
        std::u16string shown;
    } cases[] {
        {at(2026, 12, 30, 0, 0), at(2026, 12, 31, 0, 0), 1, u"All day"},
        {at(2026, 12, 30, 9, 0), at(2026, 12, 31, 9, 0), 0, u"Several days"},
        {at(2026, 12, 30, 9, 0), at(2026, 12, 31, 8, 59), 0,
            span(at(2026, 12, 30, 9, 0), at(2026, 12, 31, 8, 59))},
        {at(2026, 12, 30, 9, 0), at(2026, 12, 30, 10, 30), 0,
            span(at(2026, 12, 30, 9, 0), at(2026, 12, 30, 10, 30))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(home::CalendarElement::time_text(properties, {c.start, c.end, u"x", c.all_day}), c.shown);
}

TEST_F(CalendarFormTest, an_appointment_added_while_the_agenda_is_open_appears_at_the_next_show)
{
    add({"--subject", "Lunch", "--start", "2026-12-30 12:00", "--end", "2026-12-30 13:30"});
    open();
    form->show({120, 160});
    settle();
    // Today's header and Lunch.
    ASSERT_EQ(form->list()->count(), 2);
    add({"--subject", "Call", "--start", "2026-12-30 11:00", "--end", "2026-12-30 11:15"});
    quit_posted();
    frame();
    // The phone counts both appointments by now, but the open form keeps the rows it was shown
    // with.
    EXPECT_EQ(form->list()->count(), 2);
    EXPECT_EQ(phone->calendar().upcoming_count(), 2);
    form->close_form();
    settle();
    form->show({120, 160});
    EXPECT_EQ(form->list()->count(), 3);
    EXPECT_EQ(form->entries()[0].subject, u"Call");
}

TEST_F(CalendarFormTest, the_calendar_button_and_an_appointment_start_the_calendar_on_their_day_and_close)
{
    seed();
    install_calendar_program();
    open();
    form->show({120, 160});
    settle();
    tap(*form->calendar_button());
    // The form is hidden at once, while its place among the app's forms is checked only after
    // settle(). The same form can be shown again afterwards.
    EXPECT_FALSE(form->is_shown());
    settle();
    EXPECT_EQ(app->form_count(), 0u);

    form->show({120, 160});
    settle();
    form->on_item_activated(*form->list(), 2); // A header does nothing.
    EXPECT_TRUE(form->is_shown());
    // The rows are -1, 0, -2, 1 and so on: row 2 is the header of tomorrow, row 3 is Gym on the
    // 31st, which gives the second launch its date.
    form->on_item_activated(*form->list(), 3);
    EXPECT_FALSE(form->is_shown());

    const auto journal = platform::launch_journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].program, u"\\Windows\\poutlook.exe");
    EXPECT_EQ(journal[0].parameters, u"calendar -va -d20261230");
    EXPECT_EQ(journal[1].parameters, u"calendar -va -d20261231");
    // Month and day are padded to two digits and the time of day is dropped.
    EXPECT_EQ(FormCalendar::calendar_parameters(at(2024, 3, 5, 23, 59)), u"calendar -va -d20240305");
    close_calendar_programs(journal.size());
}

TEST_F(CalendarFormTest, the_agenda_opens_and_draws_from_the_default_skin_at_both_sizes)
{
    seed();
    for (const auto& size : test::both_screen_sizes()) {
        SCOPED_TRACE(size.width);
        open(size);
        form->show({size.width / 2, size.height / 2});
        settle();
        EXPECT_EQ(app->top_form(), form.get());
        // Three headers and four appointments.
        EXPECT_EQ(form->list()->items().size(), 7u);
        // Taken down from the form to the app, so that open() can start over at the next size. The
        // appointments stay, since they are stored in the device root.
        form.reset();
        phone.reset();
        app.reset();
    }
}

} // namespace
