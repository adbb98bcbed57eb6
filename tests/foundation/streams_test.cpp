/*
 * Checks three in-memory building blocks: a byte buffer whose copies share storage until one is
 * written to, a reader that moves through such a buffer, and a writer that collects bytes into
 * blocks before passing them on. The writer tests put a recording target behind it, so they see
 * the size and order of the blocks as well as the bytes. That target must outlive the writer,
 * whose destructor still passes on what it holds.
 */
#include "foundation/buffered_writer.h"
#include "foundation/memory_reader.h"
#include "foundation/shared_buffer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace foundation;

namespace {

// A target that records every block it is handed and can refuse to take them whole.
class RecordingWriter final : public Writer {
public:
    // Adds one block per call, even an empty one, so the list also shows how often the target was
    // called.
    std::size_t write(const void* source, std::size_t n) override
    {
        const auto* bytes = static_cast<const char*>(source);
        std::size_t take = std::min(n, accept_limit);
        blocks.emplace_back(bytes, take);
        return take;
    }
    bool is_open() const override { return true; }

    std::vector<std::string> blocks;
    // Holds for each call, not in total; the default takes blocks whole.
    std::size_t accept_limit = SIZE_MAX;
};

SharedBuffer ten_bytes()
{
    return SharedBuffer::from_bytes(10, "0123456789");
}

} // namespace

TEST(SharedBuffer, copies_share_until_one_side_writes)
{
    SharedBuffer a = SharedBuffer::from_bytes(3, "abc");
    SharedBuffer b = a;
    EXPECT_TRUE(a.is_shared());
    EXPECT_EQ(a.data(), b.data());

    // Asking for writable bytes is what splits the two: b gets a copy of its own and a is left as
    // sole owner.
    b.writable_data()[0] = 'X';
    EXPECT_NE(a.data(), b.data());
    EXPECT_FALSE(a.is_shared());
    EXPECT_FALSE(b.is_shared());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data()), 3), "abc");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 3), "Xbc");
}

TEST(SharedBuffer, a_private_buffer_is_written_in_place)
{
    SharedBuffer a = SharedBuffer::with_size(4);
    const std::uint8_t* before = a.data();
    // A sole owner needs no copy, so the address stays the same.
    EXPECT_EQ(a.writable_data(), before);
    EXPECT_EQ(a.data()[3], 0);
}

TEST(SharedBuffer, assigning_to_itself_keeps_the_bytes)
{
    SharedBuffer a = SharedBuffer::from_bytes(2, "hi");
    // The second name lets the buffer be assigned to itself without a compiler warning. Giving up
    // the old bytes before taking the new ones would lose them here.
    SharedBuffer& same = a;
    a = same;
    a.assign(same);
    EXPECT_FALSE(a.is_shared());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data()), 2), "hi");

    SharedBuffer empty;
    empty = a;
    EXPECT_TRUE(a.is_shared());
    EXPECT_EQ(empty.size(), 2u);
}

TEST(MemoryReader, reads_no_further_than_its_view)
{
    MemoryReader reader(ten_bytes());
    char out[8] = {};
    ASSERT_TRUE(reader.seek(8));
    EXPECT_EQ(reader.read(out, 4), 2u);
    EXPECT_EQ(std::string(out, 2), "89");
    EXPECT_EQ(reader.read(out, 4), 0u);
    // The end itself is a valid position; 11 and -1 are refused and leave the position at 10.
    EXPECT_TRUE(reader.seek(10));
    EXPECT_FALSE(reader.seek(11));
    EXPECT_FALSE(reader.seek(-1));
    EXPECT_EQ(reader.tell(), 10u);
}

TEST(MemoryReader, skip_stops_at_the_end)
{
    MemoryReader reader(ten_bytes());
    EXPECT_EQ(reader.skip(7), 7u);
    // Only three of the ten bytes are left after the first skip, and the result says how many were
    // really passed.
    EXPECT_EQ(reader.skip(7), 3u);
    EXPECT_EQ(reader.tell(), 10u);
    EXPECT_EQ(reader.size(), 10u);
    EXPECT_TRUE(reader.is_open());
}

TEST(BufferedWriter, passes_whole_buffers_and_the_rest_on_destruction)
{
    RecordingWriter target;
    {
        BufferedWriter writer(target, 4);
        EXPECT_EQ(writer.write("0123456789", 10), 10u);
        // Ten bytes with a capacity of four give two full blocks, while "89" waits in the buffer
        // until the scope ends.
        EXPECT_EQ(target.blocks, (std::vector<std::string> {"0123", "4567"}));
        EXPECT_EQ(writer.write("", 0), 0u);
    }
    EXPECT_EQ(target.blocks, (std::vector<std::string> {"0123", "4567", "89"}));
}

TEST(BufferedWriter, explicit_flush_passes_the_rest_only_once)
{
    RecordingWriter target;
    {
        BufferedWriter writer(target, 4);
        writer.write("0123456789", 10);
        EXPECT_TRUE(writer.flush());
        // With nothing left to pass on, a second flush still succeeds, and neither it nor the
        // destructor adds a block.
        EXPECT_TRUE(writer.flush());
    }
    EXPECT_EQ(target.blocks, (std::vector<std::string> {"0123", "4567", "89"}));
}

// Guards the lost cache file that a flush used to report as written.
TEST(BufferedWriter, flush_reports_a_target_that_refused_bytes)
{
    RecordingWriter target;
    target.accept_limit = 1;
    BufferedWriter writer(target, 4);
    // Both bytes fit the buffer, so the write succeeds; the loss appears at the flush, when the
    // target takes one of the two.
    EXPECT_EQ(writer.write("ab", 2), 2u);
    EXPECT_FALSE(writer.flush());

    RecordingWriter full;
    full.accept_limit = 3;
    BufferedWriter blocked(full, 4);
    // The target takes three bytes of the first block of four, so the write reports 0 and tries no
    // further block. The flush after it fails as well.
    EXPECT_EQ(blocked.write("0123456789", 10), 0u);
    EXPECT_EQ(full.blocks.size(), 1u);
    EXPECT_FALSE(blocked.flush());
}

TEST(BufferedWriter, without_capacity_writes_go_straight_through)
{
    RecordingWriter target;
    // Capacity 0 means no buffering: the block arrives at once and the flush has nothing to do.
    BufferedWriter writer(target, 0);
    EXPECT_EQ(writer.write("abc", 3), 3u);
    EXPECT_EQ(target.blocks, (std::vector<std::string> {"abc"}));
    EXPECT_TRUE(writer.flush());
    EXPECT_TRUE(writer.is_open());
}
