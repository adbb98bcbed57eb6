/*
 * Checks that a message code sent through the writer reaches a reading daemon, and that each
 * failure is reported at once both by the return value and in the log. The queue name is shared,
 * so a reader in another process receives what the writer here sends. Where log text is compared,
 * the log is switched on before the writer is made, or its first lines would be missing.
 */
#include "foundation/msg_queue_writer.h"

#include "foundation/log.h"
#include "foundation/queue_codes.h"
#include "foundation/registry.h"
#include "log_text.h"
#include "platform/fail_switch.h"
#include "platform/ipc/msg_queue.h"
#include "support/eventually.h"
#include "support/role_process.h"
#include "support/temp_device_root.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace foundation;
using namespace platform;

namespace {

class MsgQueueWriterTest : public test_support::DeviceRootTest {
protected:
    // The leading :: is needed, since this member hides the free function of the same name.
    std::string log_text() const { return ::log_text(device_root.path()); }
};

TEST_F(MsgQueueWriterTest, without_a_daemon_the_write_fails_at_once_with_the_log_lines)
{
    reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    MsgQueueWriter writer(corvane_queue);
    // Creating the writing end succeeds without a reader; only the write finds that nobody
    // listens.
    ASSERT_TRUE(writer.create_write_queue());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(writer.write_message(MESSAGE_RUNLOCKDONE));
    // Shows that the write does not wait for a reader to turn up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(log_text(),
        "create write_queue begin\ncreate write_queue end true\n"
        "write_message begin 16\nwrite_message end false WriteMsgQueue\n");
}

// Fault mended: a failed create left no handle, and the writer closed it anyway.
TEST_F(MsgQueueWriterTest, failed_create_is_logged_and_closes_nothing)
{
    reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    {
        ScopedFailure failing("CreateMsgQueue");
        MsgQueueWriter writer(corvane_queue);
        EXPECT_FALSE(writer.create_write_queue());
        EXPECT_FALSE(writer.write_message(MESSAGE_RUN));
    }
    // Read after the writer is gone, so a line logged by its destructor would show up as an extra
    // one.
    EXPECT_EQ(log_text(),
        "create write_queue begin\ncreate write_queue end false CreateMsgQueue\n"
        "write_message begin 14\nwrite_message end false WriteMsgQueue\n");
}

TEST_F(MsgQueueWriterTest, second_daemon_start_reaches_the_first_with_code_14)
{
    test_support::RoleProcess daemon("daemon_reads_one_code", device_root.path());
    // The file marks that the daemon is reading; a write sent earlier could fail as it does
    // without a daemon.
    ASSERT_TRUE(
        test_support::eventually([&] { return std::filesystem::exists(device_root.host("reading")); }));
    MsgQueueWriter writer(corvane_queue);
    ASSERT_TRUE(writer.create_write_queue());
    EXPECT_TRUE(writer.write_message(MESSAGE_RUN));
    EXPECT_EQ(daemon.wait(), MESSAGE_RUN);
}

TEST(QueueCodes, names_cover_thirteen_to_twenty_only)
{
    EXPECT_STREQ(queue_code_name(13), "MESSAGE_EXIT");
    EXPECT_STREQ(queue_code_name(17), "MESSAGE_RUNLOCKEXIT");
    EXPECT_STREQ(queue_code_name(20), "MESSAGE_CLOSE");
    // Codes just outside 13 to 20 give a null pointer, so callers must check before printing a
    // name.
    EXPECT_EQ(queue_code_name(12), nullptr);
    EXPECT_EQ(queue_code_name(21), nullptr);
    // The structure states its own size: five fields of four bytes.
    EXPECT_EQ(queue_options(QueueEnd::writer).dwSize, 20u);
}

} // namespace
