/*
 * Checks how PowerReadQueue turns the records on its queue into codes and log lines. The
 * parameterized part writes raw bytes to the named queue and then reads them back through the
 * reader, within one thread, so each write has to come before its read. The remaining tests let
 * set_power_state produce the records, or none at all, and check that a second reader of the same
 * name is refused. The fixtures build on DeviceRootTest, whose device_root is where the log is
 * read from.
 */
#include "daemon/power_read_queue.h"

#include "foundation/log_text.h"
#include "foundation/queue_codes.h"
#include "foundation/registry.h"
#include "platform/ipc/power.h"
#include "platform/little_endian.h"
#include "support/temp_device_root.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace platform;
using wakeward::PowerReadQueue;

namespace {

// A case's description as a test name: letters and digits, the rest as underscores.
std::string test_name(const char* what)
{
    std::string name;
    // The cast matters because isalnum is undefined for negative char values. Descriptions in one
    // suite must still differ after the replacement, since test names must be unique.
    for (const char* c = what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Builds a 16-byte record: the message, the flags and the text's size in bytes as little-endian
// 32-bit values, then the text itself.
std::vector<std::uint8_t> broadcast(DWORD message, DWORD flags)
{
    std::vector<std::uint8_t> record(12 + 4);
    write_le32(record.data(), message);
    write_le32(record.data() + 4, flags);
    write_le32(record.data() + 8, 4);
    record[12] = 'o'; // "o" in UTF-16 with its terminator
    return record;
}

struct RecordCase {
    const char* what;
    std::vector<std::uint8_t> record;
    int code;
    // What the line logged after the time says; empty for no line.
    std::string logged;
};

// Cases are named by their description, in test names and in failures.
void PrintTo(const RecordCase& c, std::ostream* out)
{
    *out << c.what;
}

class ReadMessage : public test_support::DeviceRootTest, public ::testing::WithParamInterface<RecordCase> {
protected:
    // Runs before the test body constructs its reader, so the value is already there for the cases
    // that expect a logged line.
    void SetUp() override { foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1); }
};

TEST_P(ReadMessage, turns_each_record_into_its_code)
{
    const auto& c = GetParam();
    PowerReadQueue reader(foundation::corvane_queue);
    ASSERT_TRUE(reader.create_read_queue());
    // Taken after the queue is opened, so that anything logged by opening it does not count as the
    // read's output.
    std::string before = log_text(device_root.path());
    // Asserted because a record that never arrived would read as 0, which many cases expect
    // anyway.
    ASSERT_TRUE(write_named_msg_queue(
        foundation::corvane_queue, c.record.data(), static_cast<DWORD>(c.record.size()), 1000));
    EXPECT_EQ(reader.read_message(), c.code) << c.what;
    std::string added = log_text(device_root.path()).substr(before.size());
    if (c.logged.empty())
        EXPECT_EQ(added, "") << c.what;
    else
        EXPECT_TRUE(added.ends_with(" " + c.logged)) << c.what << ": " << added;
}

// A one-byte record is its own code, while 2 to 15 bytes give 0 without a log line. Records of 16
// bytes are decoded as broadcasts: suspend wins over unattended when both are set (19, not 15),
// and bits without a name are logged in decimal, 0x40 as M=64.
INSTANTIATE_TEST_SUITE_P(Records, ReadMessage,
    ::testing::Values(RecordCase {"one byte", {15}, 15, ""},
        RecordCase {"one byte above the codes", {255}, 255, ""}, RecordCase {"a zero byte", {0}, 0, ""},
        RecordCase {"two bytes", {14, 14}, 0, ""},
        RecordCase {"fifteen bytes", std::vector<std::uint8_t>(15, 0x20), 0, ""},
        RecordCase {"suspend and unattended",
            broadcast(PBT_TRANSITION, POWER_STATE_SUSPEND | POWER_STATE_UNATTENDED), 19,
            "read_message POWER_STATE_SUSPEND\n"},
        RecordCase {"unattended", broadcast(PBT_TRANSITION, POWER_STATE_UNATTENDED), 15,
            "read_message MESSAGE_RUNLOCK\n"},
        RecordCase {"resume", broadcast(PBT_RESUME, POWER_STATE_ON), 0, "PBT_RESUMEPOWER_STATE_ON \n"},
        RecordCase {"bits without names", broadcast(PBT_TRANSITION | 0x40, POWER_STATE_OFF | 0x2), 0,
            "PBT_TRANSITIONM=64 POWER_STATE_OFF F=2 \n"},
        RecordCase {"suspend key and idle", broadcast(0x100, POWER_STATE_IDLE | POWER_STATE_USERIDLE), 0,
            "PBT_SUSPENDKEYPRESSED POWER_STATE_IDLE POWER_STATE_USERIDLE \n"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return test_name(info.param.what); });

class PowerReadQueueTest : public test_support::DeviceRootTest { };

// The result is the same 0 that a zero byte gives, so a caller cannot tell an empty queue from a
// record without an action.
TEST_F(PowerReadQueueTest, a_read_with_nothing_waiting_gives_nothing_to_act_on)
{
    PowerReadQueue reader(foundation::corvane_queue);
    ASSERT_TRUE(reader.create());
    EXPECT_EQ(reader.read_message(), 0);
}

TEST_F(PowerReadQueueTest, hears_the_power_manager_on_the_queue)
{
    PowerReadQueue reader(foundation::corvane_queue);
    ASSERT_TRUE(reader.create());
    set_power_state(PowerState::display_off);
    EXPECT_EQ(reader.read_message(), foundation::MESSAGE_RUNLOCK);
    set_power_state(PowerState::suspend);
    EXPECT_EQ(reader.read_message(), foundation::MESSAGE_RUNLOCKUP);
    // From here on a change of state must leave nothing on the queue, so the last read finds it
    // empty.
    reader.stop_power_notifications();
    set_power_state(PowerState::on);
    EXPECT_EQ(reader.read_message(), 0);
}

// Both readers stay in scope to the end, so the first still holds the name when the second tries
// it.
TEST_F(PowerReadQueueTest, a_second_reader_of_the_name_fails)
{
    PowerReadQueue first(foundation::corvane_queue);
    PowerReadQueue second(foundation::corvane_queue);
    ASSERT_TRUE(first.create());
    EXPECT_FALSE(second.create());
}

} // namespace
