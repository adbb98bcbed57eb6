/*
 * Checks how the calendar listener keeps its list of appointments, its next occurrences and its
 * upcoming count in step with the PIM store. Appointments are written to the store of a temporary
 * device root while the clock is frozen, so the day limits are exact. Items present before a
 * listener is built are loaded by it; later changes arrive as window messages, which take effect
 * only once the test pumps its queue. The last test does the same across processes, with the
 * device tool writing and a child program listening.
 */
#include "device/calendar_listener.h"

#include "gui/shell/application.h"
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/pim/pim_properties.h"
#include "platform/pim/pim_store.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/role_process.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace platform;
using foundation::DateTime;

namespace {

DateTime at(int year, int month, int day, int hour, int minute, double seconds = 0)
{
    return DateTime::from_fields({year, month, day, hour, minute, seconds});
}

// The duration is in minutes: counts are 100 ns ticks, 600,000,000 to the minute, so 9:30 to 10:30
// gives 36,000,000,000 / 600,000,000 = 60.
std::vector<PimValue> single(const char16_t* subject, DateTime start, DateTime end)
{
    return {PimValue::of_text(PIMPR_SUBJECT, subject), PimValue::of_number(PIMPR_START, start.count()),
        PimValue::of_number(PIMPR_END, end.count()),
        PimValue::of_number(PIMPR_DURATION, (end.count() - start.count()) / 600'000'000)};
}

CEOID add(const std::vector<PimValue>& values, ChangeOrigin origin = ChangeOrigin::device)
{
    return add_pim_item(olFolderCalendar, values, origin);
}

// May be called again within a test to move the clock forward.
void freeze(const char* time)
{
    ASSERT_TRUE(set_host_setting("time_frozen", time));
}

// A window procedure takes no test state, so the session it feeds is held here. It is not owned,
// and null means nothing is forwarded.
device::CalendarSession* forwarded = nullptr;

// The session's result is dropped and default handling follows for every message, so the session
// only observes.
LRESULT forwarding_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (forwarded)
        forwarded->window_proc(message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Delivers what is queued for the thread's windows and returns once the queue is empty; it never
// waits for a message to come.
void pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class CalendarListenerTest : public test_support::DeviceRootTest {
protected:
    // With this clock the upcoming limit is 2027-01-01 23:59:59, so the tests cross a month and a
    // year end.
    void SetUp() override { freeze("2026-12-30 10:00:00"); }
    void TearDown() override
    {
        // The listener was a local of the test body and is gone by now. The pointer must be
        // cleared first, because destroying the window still sends messages to the procedure.
        forwarded = nullptr;
        if (window)
            DestroyWindow(window);
    }

    // The listener's session attached to a window of the test, as the main window would be.
    void attach(device::CalendarListener& listener)
    {
        WNDCLASS wc;
        wc.lpfnWndProc = forwarding_proc;
        wc.lpszClassName = u"CalendarTestWindow";
        RegisterClass(&wc);
        window = CreateWindowEx(
            0, u"CalendarTestWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // Set before opening, so that a message arriving while the session opens already reaches
        // it.
        forwarded = &listener.store().session();
        ASSERT_TRUE(listener.store().session().open(window));
    }

    HWND window = nullptr;
};

TEST(UpcomingLimit, is_the_end_of_the_day_after_tomorrow_across_months_and_years)
{
    struct Case {
        DateTime now;
        DateTime limit;
    };
    // Two calendar days are added and the time of day is replaced. From February 28 that gives
    // March 1 in the leap year 2028 but March 2 in 2027.
    const Case cases[] = {
        {at(2026, 6, 10, 8, 0), at(2026, 6, 12, 23, 59, 59)},
        {at(2026, 4, 29, 23, 59), at(2026, 5, 1, 23, 59, 59)},
        {at(2026, 12, 30, 10, 0), at(2027, 1, 1, 23, 59, 59)},
        {at(2028, 2, 28, 0, 0), at(2028, 3, 1, 23, 59, 59)},
        {at(2027, 2, 28, 0, 0), at(2027, 3, 2, 23, 59, 59)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device::upcoming_limit(c.now), c.limit) << c.now.count();
}

TEST_F(CalendarListenerTest, counts_what_has_not_ended_and_starts_before_the_limit)
{
    // Only the middle two count: the first ended at 9:59, before now, and the last starts one
    // second after the limit.
    add(single(u"ended a minute ago", at(2026, 12, 30, 9, 0), at(2026, 12, 30, 9, 59)));
    add(single(u"running", at(2026, 12, 30, 9, 30), at(2026, 12, 30, 10, 30)));
    add(single(u"last second", at(2027, 1, 1, 23, 59, 58), at(2027, 1, 2, 0, 30)));
    add(single(u"too late", at(2027, 1, 2, 0, 0), at(2027, 1, 2, 1, 0)));
    device::CalendarListener listener(nullptr);
    // The list keeps all four; the time window applies to the count and the agenda only.
    ASSERT_EQ(listener.events().size(), 4u);
    EXPECT_EQ(listener.upcoming_count(), 2);
    std::vector<device::AgendaEntry> agenda;
    listener.fill_agenda(agenda);
    ASSERT_EQ(agenda.size(), 2u);
    EXPECT_EQ(agenda[0].subject, u"running");
    EXPECT_EQ(agenda[1].subject, u"last second");
    EXPECT_EQ(agenda[1].start, at(2027, 1, 1, 23, 59, 58));
}

TEST_F(CalendarListenerTest, a_passed_recurring_occurrence_moves_on_when_counted_and_is_kept)
{
    // Every day at 09:00 for an hour, from a week ago on.
    add({PimValue::of_text(PIMPR_SUBJECT, u"standup"), PimValue::of_number(PIMPR_IS_RECURRING, 1),
        PimValue::of_number(PIMPR_START, at(2026, 12, 23, 9, 0).count()),
        PimValue::of_number(PIMPR_END, at(2026, 12, 23, 10, 0).count()),
        PimValue::of_number(PIMPR_DURATION, 60), PimValue::of_number(PIMPR_RECURRENCE_TYPE, 0),
        PimValue::of_number(PIMPR_INTERVAL, 1),
        PimValue::of_number(PIMPR_PATTERN_START_DATE, at(2026, 12, 23, 0, 0).count()),
        PimValue::of_number(PIMPR_NO_END_DATE, 1), PimValue::of_number(PIMPR_ALL_DAY_EVENT, 1)});
    device::CalendarListener listener(nullptr);
    ASSERT_EQ(listener.next().size(), 1u);
    // The occurrence of December 30 ends at 10:00, exactly now, and is already treated as passed.
    EXPECT_EQ(listener.next()[0].start, at(2026, 12, 31, 9, 0));
    freeze("2026-12-31 12:00:00");
    // Counting is what moves the occurrence on, so it has to come before the checks of next()
    // below.
    EXPECT_EQ(listener.upcoming_count(), 1);
    EXPECT_EQ(listener.next()[0].start, at(2027, 1, 1, 9, 0));
    EXPECT_EQ(listener.next()[0].end, at(2027, 1, 1, 10, 0));
    std::vector<device::AgendaEntry> agenda;
    listener.fill_agenda(agenda);
    ASSERT_EQ(agenda.size(), 1u);
    // The all-day flag is carried through to the agenda, although the item has clock times.
    EXPECT_EQ(agenda[0].all_day, 1);
}

TEST_F(CalendarListenerTest, change_messages_add_change_and_remove_appointments)
{
    device::CalendarListener listener(nullptr);
    attach(listener);
    EXPECT_EQ(listener.upcoming_count(), 0);
    CEOID local = add(single(u"lunch", at(2026, 12, 30, 12, 0), at(2026, 12, 30, 13, 0)));
    // One item of each origin, since both must reach the listener.
    CEOID synced
        = add(single(u"synced", at(2026, 12, 31, 8, 0), at(2026, 12, 31, 9, 0)), ChangeOrigin::desktop);
    pump();
    ASSERT_EQ(listener.events().size(), 2u);
    EXPECT_EQ(listener.events()[0].id, static_cast<int>(local));
    EXPECT_EQ(listener.events()[1].subject, u"synced");
    EXPECT_EQ(listener.upcoming_count(), 2);

    // Moved to next week: no longer coming.
    ASSERT_TRUE(change_pim_item(local,
        {PimValue::of_number(PIMPR_START, at(2027, 1, 6, 12, 0).count()),
            PimValue::of_number(PIMPR_END, at(2027, 1, 6, 13, 0).count())},
        ChangeOrigin::device));
    pump();
    EXPECT_EQ(listener.next()[0].start, at(2027, 1, 6, 12, 0));
    EXPECT_EQ(listener.upcoming_count(), 1);

    // Removal has to shrink the events and the next occurrences together. The one left starts on
    // January 6, past the limit, so the count is 0.
    ASSERT_TRUE(remove_pim_item(synced, ChangeOrigin::desktop));
    pump();
    ASSERT_EQ(listener.events().size(), 1u);
    EXPECT_EQ(listener.next().size(), 1u);
    EXPECT_EQ(listener.upcoming_count(), 0);

    // Reports of another store, and of ids the listener does not know, change nothing.
    device::CalendarStore other(nullptr);
    listener.on_item_removed(other, static_cast<int>(local));
    listener.on_item_removed(listener.store(), 4242);
    EXPECT_EQ(listener.events().size(), 1u);
}

TEST_F(CalendarListenerTest, a_created_item_that_cannot_be_read_is_added_with_its_id_only)
{
    device::CalendarListener listener(nullptr);
    attach(listener);
    CEOID oid = add(single(u"unread", at(2026, 12, 30, 12, 0), at(2026, 12, 30, 13, 0)));
    {
        // The failure covers only the pump: the item is stored whole, and just the reading back
        // fails.
        ScopedFailure failing("GetProps");
        pump();
    }
    ASSERT_EQ(listener.events().size(), 1u);
    EXPECT_EQ(listener.events()[0].id, static_cast<int>(oid));
    EXPECT_EQ(listener.events()[0].subject, u"");
    EXPECT_EQ(listener.upcoming_count(), 0);
}

TEST_F(CalendarListenerTest, without_a_store_there_are_no_events_and_no_messages)
{
    add(single(u"lunch", at(2026, 12, 30, 12, 0), at(2026, 12, 30, 13, 0)));
    // Must be in force before the listener is built, as its constructor sets up the store. The
    // stored lunch shows that the empty list comes from the failure, not from an empty calendar.
    ScopedFailure failing("CreatePimApplication");
    device::CalendarListener listener(nullptr);
    EXPECT_TRUE(listener.events().empty());
    EXPECT_EQ(listener.upcoming_count(), 0);
    EXPECT_FALSE(listener.store().session().open(nullptr));
}

TEST_F(CalendarListenerTest, the_main_window_is_detached_when_the_listener_goes)
{
    setenv("CORVANE_DISPLAY", "headless", 1);
    gui::Application application(u"Corvane");
    HWND main_window = application.game().window();
    ASSERT_NE(main_window, nullptr);
    {
        // Given the game, the listener attaches to the main window by itself, so attach() is not
        // needed here.
        device::CalendarListener listener(&application.game());
        add(single(u"lunch", at(2026, 12, 30, 12, 0), at(2026, 12, 30, 13, 0)));
        pump();
        EXPECT_EQ(listener.upcoming_count(), 1);
    }
    // The window goes on with its messages; none may reach the session that is gone.
    PostMessage(main_window, PIM_ITEM_CREATED_LOCAL, 1, olFolderCalendar);
    PostMessage(main_window, PIM_ITEM_DELETED_LOCAL, 1, olFolderCalendar);
    // No check follows: the test passes by getting through these messages without touching the
    // destroyed session.
    pump();
}

// Gives an empty string while the file does not exist yet, so callers can poll it from the start.
std::string calendar_state(const test_support::TempDeviceRoot& root)
{
    std::ifstream in(root.host("calendar_state"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CalendarListenerTest, appointments_added_and_removed_by_the_device_tool_reach_a_running_program)
{
    test_support::RoleProcess program("watch_calendar", device_root.path());
    // The appointment must not be added before the program is listening, or it would be loaded at
    // the start instead of reported by a message.
    ASSERT_TRUE(test_support::eventually([&] { return calendar_state(device_root).rfind("ready", 0) == 0; }));
    auto tool = [&](std::vector<std::string> words) {
        words.insert(words.begin(), {"--root", device_root.path().string(), "pim", "appointment"});
        return test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
    };
    auto added
        = tool({"add", "--subject", "Dentist", "--start", "2026-12-31 09:30", "--end", "2026-12-31 10:15"});
    ASSERT_EQ(added.exit_code, 0) << added.output;
    EXPECT_TRUE(test_support::eventually([&] {
        return calendar_state(device_root) == "ready count=1 messages= 33024";
    })) << calendar_state(device_root);

    // Takes the word after "appointment ": output starting "appointment 7 " yields "7".
    std::string id = added.output.substr(std::string("appointment ").size());
    id = id.substr(0, id.find(' '));
    auto removed = tool({"remove", id, "--remote"});
    ASSERT_EQ(removed.exit_code, 0) << removed.output;
    // The whole text is compared, so the earlier message must still be listed once, followed by
    // that of the removal.
    EXPECT_TRUE(test_support::eventually([&] {
        return calendar_state(device_root) == "ready count=0 messages= 33024 33030";
    })) << calendar_state(device_root);

    // The temporary stream closes the file at the end of this statement, so the program can see it
    // before the wait for its exit begins.
    std::ofstream(device_root.host("calendar_done")) << "1";
    EXPECT_EQ(program.wait(), 0);
}

} // namespace
