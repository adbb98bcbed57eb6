/*
 * Drives device::Telephony with made-up calls and checks its lines, rings and caller ids. A
 * telephony object opens its voice lines while it is being built, so host settings and failures
 * that concern opening are put in place first. drive_call() then queues events, which reach the
 * lines when this thread's message loop dispatches them, and RecordingTelephony notes what
 * arrives. The caller id reader is also checked alone, on records built by hand, and one call
 * comes from a separate process.
 */
#include "device/telephony.h"

#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/ui/messages.h"
#include "platform/utf16.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

namespace {

class RecordingTelephony final : public device::Telephony {
public:
    RecordingTelephony()
        : Telephony(nullptr)
    {
    }
    void on_caller_id(device::TelephoneLine& line, const std::u16string& caller_id) override
    {
        // The two lists grow together, so entries at the same index belong to one call. The line
        // pointers are borrowed from the telephony object and must not be used after it is gone.
        caller_ids.push_back(caller_id);
        reached.push_back(&line);
    }
    std::vector<std::u16string> caller_ids;
    std::vector<device::TelephoneLine*> reached;
};

// Runs this thread's message loop, where the line events arrive, until the condition holds.
bool pump_until(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is looked at between rounds, and a round empties the whole queue, so more may
    // have arrived than was asked for. The wait is short and bounded, which lets a change made by
    // another thread be noticed without a message.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        wait_for_message(10);
    }
    return true;
}

// Delivers whatever the events already queued bring.
void pump_waiting()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class TelephonyTest : public test_support::DeviceRootTest { };

TEST_F(TelephonyTest, voice_line_opens_and_data_line_stays_closed)
{
    RecordingTelephony telephony;
    EXPECT_NE(telephony.app(), 0u);
    EXPECT_EQ(telephony.version(), 0x20002u);
    ASSERT_EQ(telephony.devices(), 2u);
    ASSERT_EQ(telephony.lines().size(), 2u);
    EXPECT_NE(telephony.lines()[0]->line(), 0u);
    EXPECT_EQ(telephony.lines()[1]->line(), 0u);
}

TEST_F(TelephonyTest, every_voice_line_of_the_settings_opens)
{
    // The place in this list is the index of the line, and the setting has to be there before the
    // telephony object is built.
    ASSERT_TRUE(set_host_setting("tapi_lines", "data,voice,voice"));
    RecordingTelephony telephony;
    ASSERT_EQ(telephony.lines().size(), 3u);
    EXPECT_EQ(telephony.lines()[0]->line(), 0u);
    EXPECT_NE(telephony.lines()[1]->line(), 0u);
    EXPECT_NE(telephony.lines()[2]->line(), 0u);
}

// A failed start used to leave the handle and the line count as they happened to be.
TEST_F(TelephonyTest, failed_start_counts_no_lines)
{
    ScopedFailure failure("lineInitializeEx");
    RecordingTelephony telephony;
    EXPECT_EQ(telephony.app(), 0u);
    EXPECT_EQ(telephony.devices(), 0u);
    EXPECT_TRUE(telephony.lines().empty());
}

// A provider whose capability record never fits used to make the buffer grow without end.
TEST_F(TelephonyTest, capabilities_that_never_fit_leave_the_lines_closed)
{
    // The lines are still counted here, unlike after a failed start; they are merely not opened.
    ScopedFailure failure("lineGetDevCaps");
    RecordingTelephony telephony;
    ASSERT_EQ(telephony.lines().size(), 2u);
    EXPECT_EQ(telephony.lines()[0]->line(), 0u);
}

TEST_F(TelephonyTest, lines_that_cannot_negotiate_stay_closed)
{
    ScopedFailure failure("lineNegotiateAPIVersion");
    RecordingTelephony telephony;
    ASSERT_EQ(telephony.lines().size(), 2u);
    EXPECT_EQ(telephony.lines()[0]->line(), 0u);
}

TEST_F(TelephonyTest, incoming_call_rings_and_hangs_up_through_the_message_loop)
{
    RecordingTelephony telephony;
    auto& voice = *telephony.lines()[0];
    ASSERT_EQ(drive_call(CallEvent::incoming, u"+1 555 0100"), 1);
    // The events wait for the message loop: nothing has reached the line yet.
    EXPECT_TRUE(telephony.caller_ids.empty());
    ASSERT_TRUE(pump_until([&] { return voice.rings() == 1; }));
    EXPECT_EQ(telephony.caller_ids, std::vector<std::u16string> {u"+1 555 0100"});
    EXPECT_EQ(telephony.reached, std::vector<device::TelephoneLine*> {&voice});
    EXPECT_NE(voice.call(), 0u);

    // With the call still ringing, two more incoming events raise its rings from 1 to 3 and do not
    // report the caller id again.
    drive_call(CallEvent::incoming, u"+1 555 0100");
    drive_call(CallEvent::incoming, u"+1 555 0100");
    ASSERT_TRUE(pump_until([&] { return voice.rings() == 3; }));
    // Connecting changes neither value checked below, so there is no condition to wait for.
    drive_call(CallEvent::connected, u"+1 555 0100");
    pump_waiting();
    EXPECT_NE(voice.call(), 0u);
    EXPECT_EQ(voice.rings(), 3);

    drive_call(CallEvent::hangup, u"+1 555 0100");
    ASSERT_TRUE(pump_until([&] { return voice.call() == 0; }));
    EXPECT_EQ(voice.rings(), 0);
    EXPECT_EQ(telephony.caller_ids.size(), 1u);
}

TEST_F(TelephonyTest, missed_call_leaves_neither_call_nor_rings)
{
    RecordingTelephony telephony;
    auto& voice = *telephony.lines()[0];
    drive_call(CallEvent::missed, u"5550199");
    // The call is 0 before anything arrives as well, so the caller id has to be part of the
    // condition.
    ASSERT_TRUE(pump_until([&] { return !telephony.caller_ids.empty() && voice.call() == 0; }));
    EXPECT_EQ(telephony.caller_ids[0], u"5550199");
    EXPECT_EQ(voice.rings(), 0);
}

TEST_F(TelephonyTest, long_caller_id_is_read_in_a_grown_record)
{
    RecordingTelephony telephony;
    std::u16string number(700, u'7');
    drive_call(CallEvent::incoming, number);
    ASSERT_TRUE(pump_until([&] { return !telephony.caller_ids.empty(); }));
    EXPECT_EQ(telephony.caller_ids[0], number);
}

// A call record that always needs more used to grow its buffer without end.
TEST_F(TelephonyTest, call_record_that_never_fits_gives_an_empty_caller_id)
{
    RecordingTelephony telephony;
    // Has to last until the event is dispatched, as that is when the call record is read. The call
    // is reported and kept even so, with an empty id.
    ScopedFailure failure("lineGetCallInfo");
    drive_call(CallEvent::incoming, u"5550100");
    ASSERT_TRUE(pump_until([&] { return !telephony.caller_ids.empty(); }));
    EXPECT_EQ(telephony.caller_ids[0], u"");
    EXPECT_NE(telephony.reached[0]->call(), 0u);
}

TEST_F(TelephonyTest, sessions_without_a_voice_line_are_not_reached)
{
    ASSERT_TRUE(set_host_setting("tapi_lines", "data"));
    RecordingTelephony telephony;
    EXPECT_EQ(drive_call(CallEvent::incoming, u"5550100"), 0);
}

// Caller ids whose size or place lies outside the record used to be read anyway.
TEST(CallerId, is_read_only_within_the_record)
{
    struct Case {
        DWORD size;
        DWORD offset;
        std::u16string caller_id;
    };
    constexpr DWORD text_at = sizeof(LINECALLINFO);
    // The text after the fixed part has room for 12 bytes, or 6 characters. The expected length
    // follows (size - 1) / 2, leaving out a terminator: 8 bytes give 3 characters and 3 bytes give
    // 1. A size of 8 at 0xFFFFFFFC would add up to 4 in 32 bits and seem to lie inside the record.
    const std::vector<Case> cases = {
        {0, text_at, u""},
        {1, text_at, u""},
        {2, text_at, u""},
        {3, text_at, u"5"},
        {8, text_at, u"555"},
        {12, text_at, u"55501"},
        {14, text_at, u""}, // one byte past the end
        {8, 0xFFFFFFFC, u""}, // offset and size wrap past 32 bits
        {0xFFFFFFFF, text_at, u""},
    };
    for (const auto& c : cases) {
        std::vector<std::byte> record(sizeof(LINECALLINFO) + 12);
        LINECALLINFO info;
        info.dwTotalSize = static_cast<DWORD>(record.size());
        info.dwCallerIDSize = c.size;
        info.dwCallerIDOffset = c.offset;
        std::memcpy(record.data(), &info, sizeof info);
        std::memcpy(record.data() + text_at, u"555012", 12);
        EXPECT_EQ(device::read_caller_id(record), c.caller_id) << c.size << " at " << c.offset;
    }
    // Shorter than the fixed part, so no size or offset can be taken from it.
    EXPECT_EQ(device::read_caller_id(std::vector<std::byte>(8)), u"");
}

TEST_F(TelephonyTest, call_driven_by_the_device_tool_reaches_this_program)
{
    RecordingTelephony telephony;
    test_support::ChildResult tool;
    // run_child() holds its thread until the tool ends, so calling it on this thread would keep
    // the message loop from running.
    std::thread caller([&] {
        tool = test_support::run_child(CORVANE_DEVICE_TOOL_PATH,
            {"--root", device_root.path().string(), "call", "incoming", "+49 (30) \"555\""});
    });
    bool arrived = pump_until([&] { return !telephony.caller_ids.empty(); });
    // The tool waits for this loop to take the event, so keep serving until it is done.
    pump_until([&] { return tool.exit_code != -1; }, std::chrono::seconds(15));
    // Joined before the assertion, because a failed ASSERT returns at once and destroying a
    // joinable thread ends the program.
    caller.join();
    ASSERT_TRUE(arrived) << tool.output;
    EXPECT_EQ(telephony.caller_ids[0], u"+49 (30) \"555\"");
    EXPECT_EQ(tool.exit_code, 0) << tool.output;
    EXPECT_NE(tool.output.find("call incoming: 1 program reached"), std::string::npos) << tool.output;
}

} // namespace
