/*
 * Runs the device tool's "pim" command as a child process and checks what it stored by loading it
 * here through CalendarStore and ContactStore, as well as through the tool's own lists. Exit codes
 * carry meaning: 0 is success, 2 a command line that is refused, 1 a well-formed command that
 * cannot be carried out. The tool has ended by the time its result is looked at, so the stores are
 * opened on finished work.
 */
#include "device/calendar_store.h"
#include "device/contact_store.h"
#include "platform/display/png_file.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>

using foundation::DateTime;

namespace {

class PimToolTest : public test_support::DeviceRootTest {
protected:
    // Takes the words by value because it puts the root and "pim" in front of them: {"contact",
    // "list"} runs the tool with --root, the path, pim, contact, list.
    test_support::ChildResult tool(std::vector<std::string> words)
    {
        words.insert(words.begin(), {"--root", device_root.path().string(), "pim"});
        return test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
    }
};

// Hour and minute default to midnight, the form in which pattern starts and all-day bounds are
// expected.
DateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateTime::from_fields({year, month, day, hour, minute, 0.0});
}

TEST_F(PimToolTest, appointments_of_every_recurrence_type_are_stored_as_the_calendar_reads_them)
{
    // The options given to the tool and the numbers the store must hold for them. A field the
    // pattern does not use is expected as 0.
    struct Case {
        std::vector<std::string> options;
        int type, interval, mask, day, instance, month;
    };
    // Weekdays are bits counted from Sunday as bit 0: "tue,Thu" gives 0x04 + 0x10 = 0x14 and "fri"
    // gives 0x20, whatever the case of the letters. An interval left out is stored as 1, and the
    // instance "last" as 5.
    const Case cases[] = {
        {{"--recurrence", "daily", "--interval", "3"}, 0, 3, 0, 0, 0, 0},
        {{"--recurrence", "weekly", "--days", "tue,Thu", "--interval", "2"}, 1, 2, 0x14, 0, 0, 0},
        {{"--recurrence", "monthly", "--day", "31"}, 2, 1, 0, 31, 0, 0},
        {{"--recurrence", "monthly-nth", "--days", "fri", "--instance", "last", "--interval", "2"}, 3, 2,
            0x20, 0, 5, 0},
        {{"--recurrence", "yearly", "--day", "23", "--month", "3"}, 5, 1, 0, 23, 0, 3},
        {{"--recurrence", "yearly-nth", "--days", "thu", "--instance", "4", "--month", "11"}, 6, 1, 0x10, 0,
            4, 11},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"appointment", "add", "--subject", "every", "--start",
            "2026-12-21 18:00", "--end", "2026-12-21 19:30"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        auto added = tool(words);
        ASSERT_EQ(added.exit_code, 0) << added.output;
    }
    // Dates without a time mean midnight. This is the one event with --until, and it has no
    // subject, which the listing below depends on.
    auto bounded = tool({"appointment", "add", "--start", "2026-12-24", "--end", "2026-12-25", "--all-day",
        "--recurrence", "yearly", "--day", "24", "--month", "12", "--until", "2030-12-31", "--remote"});
    ASSERT_EQ(bounded.exit_code, 0) << bounded.output;

    device::CalendarStore store(nullptr);
    std::vector<device::CalendarEvent> events;
    store.load_events(events);
    // Stops the test on a wrong count, since the loop indexes events by the number of cases. The
    // one extra is the bounded appointment.
    ASSERT_EQ(events.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Events are matched to cases by position, so they must load in the order they were added.
        const auto& e = events[i];
        const auto& c = cases[i];
        EXPECT_TRUE(e.recurring) << i;
        EXPECT_EQ(e.subject, u"every");
        EXPECT_EQ(e.start, at(2026, 12, 21, 18, 0));
        EXPECT_EQ(e.end, at(2026, 12, 21, 19, 30));
        // Minutes from 18:00 to 19:30.
        EXPECT_EQ(e.duration, 90);
        // The pattern starts at midnight of the first day, while the time of day stays in start.
        EXPECT_EQ(e.pattern_start, at(2026, 12, 21));
        EXPECT_TRUE(e.no_end);
        EXPECT_EQ(static_cast<int>(e.recurrence_type), c.type) << i;
        EXPECT_EQ(e.interval, c.interval) << i;
        EXPECT_EQ(e.weekday_mask, c.mask) << i;
        EXPECT_EQ(e.day_of_month, c.day) << i;
        EXPECT_EQ(e.instance, c.instance) << i;
        EXPECT_EQ(e.month_of_year, c.month) << i;
    }
    const auto& christmas = events.back();
    EXPECT_TRUE(christmas.all_day);
    EXPECT_FALSE(christmas.no_end);
    EXPECT_EQ(christmas.end_bound, at(2030, 12, 31));
    EXPECT_EQ(christmas.last_bound, at(2030, 12, 31));
    // Only --until was given, yet a count of occurrences is stored beside the end date.
    EXPECT_NE(christmas.occurrences, 0);

    auto listed = tool({"appointment", "list"});
    // Columns are separated by tabs. The two tabs in a row are the empty subject.
    EXPECT_NE(listed.output.find("2026-12-24 00:00\t2026-12-25 00:00\t\tall-day\tyearly"), std::string::npos)
        << listed.output;
}

TEST_F(PimToolTest, a_contact_with_a_photo_is_listed_loaded_and_removed)
{
    platform::Frame photo = platform::Frame::black(20, 10);
    ASSERT_TRUE(platform::write_png(photo, device_root.host("photo.png")));
    // The accented letter and the inner quotes must survive both the passing of arguments and the
    // storing.
    auto added = tool({"contact", "add", "--first", "Åsa", "--last", "Lind", "--mobile", "+46 \"8\" 123",
        "--email2", "asa@example.org", "--photo", device_root.host("photo.png").string()});
    ASSERT_EQ(added.exit_code, 0) << added.output;
    // The root held no contacts, so the first number is 1. The removal below uses it.
    EXPECT_EQ(added.output, "contact 1 added\n");

    device::ContactStore store(nullptr);
    std::vector<device::Contact> contacts;
    store.load_all(contacts);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].first_name, u"Åsa");
    // Only the two details given become fields, mobile first. The 10 checked below is the field
    // number behind --email2.
    ASSERT_EQ(contacts[0].fields.size(), 2u);
    EXPECT_EQ(contacts[0].fields[0].text, u"+46 \"8\" 123");
    EXPECT_EQ(contacts[0].fields[1].field, 10);
    store.load_picture(contacts[0], {32, 32});
    EXPECT_FALSE(contacts[0].picture.is_empty());

    auto listed = tool({"contact", "list"});
    EXPECT_NE(listed.output.find("1\tÅsa\tLind\t\tMobile=+46 \"8\" 123\tEmail2=asa@example.org\tphoto="),
        std::string::npos)
        << listed.output;
    EXPECT_EQ(tool({"contact", "remove", "1"}).exit_code, 0);
    // The same command again is still well-formed, but the contact is gone, so the code is 1 and
    // not 2.
    EXPECT_EQ(tool({"contact", "remove", "1"}).exit_code, 1);
    // Loads into the vector that still holds the removed contact, so it also shows that load_all
    // replaces what is there.
    store.load_all(contacts);
    EXPECT_TRUE(contacts.empty());
}

TEST_F(PimToolTest, wrong_command_lines_change_nothing)
{
    // Among these are an end before the start, a day February does not have, and characters left
    // over after a valid time or number. In "mon,funday" one unknown day spoils the list although
    // the other is good.
    const std::vector<std::vector<std::string>> wrong = {
        {"appointment", "add", "--start", "2026-12-21 18:00"},
        {"appointment", "add", "--start", "2026-12-21 18:00", "--end", "2026-12-21 17:00"},
        {"appointment", "add", "--start", "2026-02-30", "--end", "2026-03-01"},
        {"appointment", "add", "--start", "2026-12-21 18:00x", "--end", "2026-12-22"},
        {"appointment", "add", "--start", "2026-12-21", "--end", "2026-12-22", "--recurrence", "hourly"},
        {"appointment", "add", "--start", "2026-12-21", "--end", "2026-12-22", "--recurrence", "weekly",
            "--days", "mon,funday"},
        {"appointment", "add", "--start", "2026-12-21", "--end", "2026-12-22", "--recurrence", "daily",
            "--interval", "2x"},
        {"appointment", "add", "--start", "2026-12-21", "--end", "2026-12-22", "--colour", "red"},
        {"appointment", "remove", "abc"},
        {"appointment", "remove", "0"},
        {"contact", "add", "--first"},
        {"contact", "add", "stray"},
    };
    for (const auto& words : wrong)
        EXPECT_EQ(tool(words).exit_code, 2) << words[1] << " " << words.back();
    // The command line is in order here, but the photo cannot be read, hence 1. The empty contact
    // list at the end shows that no contact was stored without it.
    EXPECT_EQ(tool({"contact", "add", "--photo", device_root.host("missing.png").string()}).exit_code, 1);

    // Mended: patterns no phone's calendar would hold were stored, and the calendar stepped
    // through them for ever or divided by their zero interval.
    struct Refused {
        // Begins with the value of --recurrence, since the common words it is appended to end in
        // that option.
        std::vector<std::string> pattern;
        const char* says;
    };
    // Both sides of a limit are tried, such as days 0 and 40 for 1 to 31. The until date
    // 2026-12-20 is refused because the common start is 2026-12-21 18:00. A valid --until does not
    // excuse a bad --occurrences.
    const Refused refused[] = {
        {{"daily", "--interval", "0"}, "--interval is 1 or more, not 0"},
        {{"daily", "--interval", "-1"}, "--interval is 1 or more, not -1"},
        {{"monthly", "--day", "40"}, "--day is 1 to 31, not 40"},
        {{"monthly", "--day", "0"}, "--day is 1 to 31, not 0"},
        {{"monthly-nth", "--days", "mon", "--instance", "9"}, "--instance is 1 to 4 or last, not 9"},
        {{"yearly", "--day", "1", "--month", "13"}, "--month is 1 to 12, not 13"},
        {{"daily", "--until", "2027-01-01", "--occurrences", "-5"}, "--occurrences is 1 or more, not -5"},
        {{"daily", "--until", "2026-12-20"}, "--until is a time not before --start, not 2026-12-20"},
        {{"weekly"}, "--recurrence weekly needs --days"},
        {{"yearly", "--day", "3"}, "--recurrence yearly needs --month"},
        {{"yearly-nth", "--days", "fri", "--month", "3"}, "--recurrence yearly-nth needs --instance"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> words = {
            "appointment", "add", "--start", "2026-12-21 18:00", "--end", "2026-12-21 19:00", "--recurrence"};
        words.insert(words.end(), c.pattern.begin(), c.pattern.end());
        const auto result = tool(words);
        EXPECT_EQ(result.exit_code, 2) << c.says;
        // The whole output is compared, so a refusal must print this one line and nothing else.
        EXPECT_EQ(result.output, std::string("corvane-device: ") + c.says + "\n");
    }
    const auto stray
        = tool({"appointment", "add", "--start", "2026-12-21", "--end", "2026-12-22", "--day", "3"});
    EXPECT_EQ(stray.output, "corvane-device: --day belongs to a pattern: it needs --recurrence\n");
    // Empty lists after all the attempts above prove that a refused command stores nothing, not
    // even a part of the entry.
    EXPECT_EQ(tool({"appointment", "list"}).output, "");
    EXPECT_EQ(tool({"contact", "list"}).output, "");
}

} // namespace
