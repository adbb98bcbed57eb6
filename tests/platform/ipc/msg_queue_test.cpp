/*
 * Tests named message queues by opening a reading and a writing end in one process and passing
 * small messages between them. The ends share a name and the same limits on message count and
 * size, and they differ in the access asked for. Failures are checked by their error code, and
 * elapsed time is measured where a call must either return at once or wait out its timeout. One
 * test goes beneath the queue calls and connects to the reader's socket itself, to play a writer
 * that stays silent.
 */
#include "platform/ipc/msg_queue.h"

#include "platform/device_root.h"
#include "platform/ipc/queue_options.h"
#include "platform/sync/wait.h"
#include "platform/ui/ui_test_support.h"
#include "platform/unix_socket.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <vector>

using namespace platform;

namespace {

using MsgQueueTest = UiTest;

// Owns one end and closes it when the test leaves, also through a failed assertion. A null handle,
// from a failed open, is left alone. It must not be copied, as both copies would close the same
// handle.
struct Queue {
    HANDLE handle;
    ~Queue()
    {
        if (handle)
            CloseMsgQueue(handle);
    }
};

// Sends a message of a single byte, whose value lets the reading side tell which message arrived.
bool write_byte(HANDLE writer, BYTE code, DWORD timeout = 1000)
{
    return WriteMsgQueue(writer, &code, 1, timeout, 0);
}

TEST_F(MsgQueueTest, write_without_a_reader_fails_at_once)
{
    auto o = test_queue_options(FALSE);
    Queue writer {CreateMsgQueue(u"Hemlo/Corvane", &o)};
    ASSERT_NE(writer.handle, nullptr); // the writer's end opens without a reader
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(write_byte(writer.handle, 16));
    EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
    // The write was allowed a full second, so finishing within 200 ms shows that it failed without
    // waiting for a reader.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(MsgQueueTest, messages_keep_their_boundaries_and_order)
{
    auto r = test_queue_options(TRUE);
    auto w = test_queue_options(FALSE);
    Queue reader {CreateMsgQueue(u"q", &r)};
    Queue writer {CreateMsgQueue(u"q", &w)};
    ASSERT_NE(reader.handle, nullptr);
    EXPECT_TRUE(write_byte(writer.handle, 14));
    // The text has 15 characters, but all 20 bytes are sent, zeros included, so the length read
    // back must come from the message and not from the string.
    const char record[20] = "sixteen or more";
    EXPECT_TRUE(WriteMsgQueue(writer.handle, record, sizeof record, 0, 0));
    EXPECT_TRUE(write_byte(writer.handle, 17));

    // The reader's handle is signalled while a message waits, and a wait on it does not take the
    // message out.
    EXPECT_EQ(WaitForSingleObject(reader.handle, 0), WAIT_OBJECT_0);
    char buffer[536];
    DWORD read = 0, flags = 0;
    ASSERT_TRUE(ReadMsgQueue(reader.handle, buffer, sizeof buffer, &read, 1000, &flags));
    // The buffer has room for all three messages, yet a read must return just the first one.
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(buffer[0], 14);
    ASSERT_TRUE(ReadMsgQueue(reader.handle, buffer, sizeof buffer, &read, 1000, &flags));
    EXPECT_EQ(read, sizeof record);
    EXPECT_STREQ(buffer, record);
    ASSERT_TRUE(ReadMsgQueue(reader.handle, buffer, sizeof buffer, &read, 1000, &flags));
    EXPECT_EQ(buffer[0], 17);

    // With the three messages read, the handle is no longer signalled and a read runs into its
    // timeout.
    EXPECT_EQ(WaitForSingleObject(reader.handle, 10), WAIT_TIMEOUT);
    EXPECT_FALSE(ReadMsgQueue(reader.handle, buffer, sizeof buffer, &read, 20, &flags));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

TEST_F(MsgQueueTest, sizes_are_checked_on_both_ends)
{
    auto r = test_queue_options(TRUE);
    auto w = test_queue_options(FALSE);
    Queue reader {CreateMsgQueue(u"q", &r)};
    Queue writer {CreateMsgQueue(u"q", &w)};
    // One byte more than the 274 allowed by the options; the write of exactly 274 below must pass.
    char big[275] = {};
    EXPECT_FALSE(WriteMsgQueue(writer.handle, big, sizeof big, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(WriteMsgQueue(writer.handle, big, 274, 0, 0));
    // Smaller than the largest message the queue allows, so the read is refused for its buffer
    // size.
    char small[8];
    DWORD read = 0, flags = 0;
    EXPECT_FALSE(ReadMsgQueue(reader.handle, small, sizeof small, &read, 100, &flags));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(ReadMsgQueue(writer.handle, small, sizeof small, &read, 0, &flags)); // not a reader
}

TEST_F(MsgQueueTest, eleventh_write_to_a_full_queue_fails_after_its_timeout)
{
    auto r = test_queue_options(TRUE);
    auto w = test_queue_options(FALSE);
    Queue reader {CreateMsgQueue(u"q", &r)};
    Queue writer {CreateMsgQueue(u"q", &w)};
    // Ten messages fill the queue, and their values 0 to 9 record the order.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(write_byte(writer.handle, static_cast<BYTE>(i), 1000)) << i;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(write_byte(writer.handle, 10, 300));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // The lower bound sits a little under the 300 ms asked for, to allow for timer rounding, and
    // the upper one leaves room for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));

    char buffer[16];
    DWORD read = 0, flags = 0;
    ASSERT_TRUE(ReadMsgQueue(reader.handle, buffer, sizeof buffer, &read, 0, &flags));
    // The oldest message comes out first, and taking it makes the place that the next write needs.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(write_byte(writer.handle, 11, 300)); // room again
}

// A writer that connected and sent nothing stalled the reader for a second; now the messages
// behind it are read at once, and its own message still comes when it sends one.
TEST_F(MsgQueueTest, silent_writer_does_not_hold_up_the_messages_behind_it)
{
    auto r = test_queue_options(TRUE);
    auto w = test_queue_options(FALSE);
    Queue reader {CreateMsgQueue(u"q", &r)};
    Queue writer {CreateMsgQueue(u"q", &w)};
    // Has to give the same socket path as the queue does for this name, or the connections below
    // would not reach the reader.
    auto socket = runtime_dir() / safe_file_name("mq-", u"q", ".sock");
    UniqueFd silent = connect_seqpacket(socket, 1000);
    ASSERT_TRUE(silent.valid());
    // Keeps the extra connections open for the rest of the test; letting them go would close them,
    // and they would no longer be silent writers.
    std::vector<UniqueFd> more_silent;
    for (int i = 0; i < 3; ++i)
        more_silent.push_back(connect_seqpacket(socket, 1000));
    ASSERT_TRUE(write_byte(writer.handle, 5));

    char buffer[16];
    DWORD read = 0, flags = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadMsgQueue(reader.handle, buffer, sizeof buffer, &read, 1000, &flags));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(buffer[0], 5);
    // Four open connections with nothing sent do not count as a waiting message.
    EXPECT_EQ(WaitForSingleObject(reader.handle, 0), WAIT_TIMEOUT);

    char late = 6;
    // On a sequenced-packet socket one send is one message, so this single byte needs no length or
    // header.
    ASSERT_EQ(send(silent.get(), &late, 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(WaitForSingleObject(reader.handle, 500), WAIT_OBJECT_0);
    ASSERT_TRUE(ReadMsgQueue(reader.handle, buffer, sizeof buffer, &read, 0, &flags));
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(read, 1u);
}

// Where the host differs from the device on purpose, which lets both readers share the queue
// (platform/README.md).
TEST_F(MsgQueueTest, second_reader_of_a_held_name_fails_and_a_closed_reader_frees_it)
{
    auto r = test_queue_options(TRUE);
    // Held as a plain handle, because the test has to close it halfway through to free the name.
    HANDLE first = CreateMsgQueue(u"q", &r);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CreateMsgQueue(u"q", &r), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseMsgQueue(first);
    Queue again {CreateMsgQueue(u"q", &r)};
    EXPECT_NE(again.handle, nullptr);
}

} // namespace
