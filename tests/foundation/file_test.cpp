/*
 * Checks File and AtomicFileWriter on a temporary device root. The code under test gets device
 * paths such as /Temp/f.bin, while read_host and write_host reach the same files through the
 * host's own streams, so the result is judged without the classes being tested. System calls are
 * made to fail by a ScopedFailure, which names the call and lasts until its scope ends. Inner
 * blocks therefore matter: they decide when a file is closed, a writer given up or a failure
 * lifted.
 */
#include "foundation/file.h"

#include "foundation/atomic_file_writer.h"
#include "platform/fail_switch.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace foundation;
namespace fs = std::filesystem;

namespace {

class FileTest : public test_support::DeviceRootTest {
protected:
    std::string read_host(const char* relative)
    {
        // A file that cannot be opened reads as an empty string, so absence has to be tested with
        // fs::exists.
        std::ifstream in(device_root.host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write_host(const char* relative, const std::string& text)
    {
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // the next line runs.
        std::ofstream(device_root.host(relative), std::ios::binary) << text;
    }
};

TEST_F(FileTest, open_modes_create_empty_append_or_update)
{
    struct Case {
        FileMode mode;
        bool existing;
        const char* after;
    } cases[] = {
        {FileMode::write, true, "new"},
        {FileMode::write, false, "new"},
        {FileMode::append, true, "oldnew"},
        {FileMode::append, false, "new"},
        {FileMode::read_write, true, "new"},
        {FileMode::read_write, false, "new"},
    };
    for (const auto& c : cases) {
        // Removing a missing file is no error, so this also serves the first case; each later one
        // starts without the file left by the case before.
        fs::remove(device_root.host("Temp/f.bin"));
        if (c.existing)
            write_host("Temp/f.bin", "old");
        {
            // The block closes the file before the host reads it back.
            File file(u"/Temp/f.bin", c.mode);
            ASSERT_TRUE(file.is_open()) << static_cast<int>(c.mode);
            EXPECT_EQ(file.write("new", 3), 3u);
            EXPECT_TRUE(file.flush());
        }
        EXPECT_EQ(read_host("Temp/f.bin"), c.after) << static_cast<int>(c.mode) << c.existing;
    }
}

TEST_F(FileTest, a_missing_file_read_is_closed_and_answers_zero)
{
    File file(u"/Temp/none.bin", FileMode::read);
    char buffer[4];
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(file.tell(), 0u);
    EXPECT_EQ(file.read(buffer, 4), 0u);
    EXPECT_EQ(file.write("x", 1), 0u);
    EXPECT_FALSE(file.seek(0));
    EXPECT_FALSE(file.flush());
}

TEST_F(FileTest, reads_skips_and_seeks_move_through_the_file)
{
    write_host("Temp/r.bin", "0123456789");
    File file(u"/Temp/r.bin", FileMode::read);
    char buffer[4] = {};
    EXPECT_EQ(file.size(), 10u);
    EXPECT_EQ(file.skip(3), 3u);
    EXPECT_EQ(file.read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "34");
    // Seek counts from the start: after skip(3) and a read of 2 the position is 5, and this makes
    // it 8. Of the 4 bytes then asked for only "89" is left, so the read gives 2 and stops at 10.
    EXPECT_TRUE(file.seek(8));
    EXPECT_EQ(file.read(buffer, 4), 2u);
    EXPECT_EQ(file.tell(), 10u);
    EXPECT_EQ(file.read(buffer, 4), 0u);
}

// A failed flush used to be reported as nothing at all.
TEST_F(FileTest, flush_reports_failure)
{
    File file(u"/Temp/f.bin", FileMode::write);
    // Set up after the file is open, and undone before the file is closed, since locals are
    // destroyed in reverse order.
    platform::ScopedFailure failing("FlushFileBuffers");
    EXPECT_FALSE(file.flush());
}

TEST_F(FileTest, atomic_writer_replaces_the_file_only_on_commit)
{
    write_host("Program Files/Corvane/pages.db", "old pages");
    {
        AtomicFileWriter writer(u"%app_path%/pages.db");
        ASSERT_TRUE(writer.is_open());
        writer.write("new", 3);
        EXPECT_EQ(read_host("Program Files/Corvane/pages.db"), "old pages");
        EXPECT_TRUE(writer.commit());
    }
    EXPECT_EQ(read_host("Program Files/Corvane/pages.db"), "new");
    EXPECT_FALSE(fs::exists(device_root.host("Program Files/Corvane/pages.db.new")));
}

// An interrupted cache write used to leave a truncated file behind.
TEST_F(FileTest, atomic_writer_keeps_the_old_file_when_a_write_fails_or_is_abandoned)
{
    write_host("Program Files/Corvane/pages.db", "old pages");
    {
        AtomicFileWriter writer(u"%app_path%/pages.db");
        platform::ScopedFailure full("WriteFile.short");
        // The short write must be remembered by the writer, so that the commit below refuses.
        EXPECT_LT(writer.write("newer pages", 11), 11u);
        EXPECT_FALSE(writer.commit());
    }
    {
        AtomicFileWriter abandoned(u"%app_path%/pages.db");
        // No commit follows, so the destructor alone has to drop the .new file.
        abandoned.write("partial", 7);
    }
    EXPECT_EQ(read_host("Program Files/Corvane/pages.db"), "old pages");
    EXPECT_FALSE(fs::exists(device_root.host("Program Files/Corvane/pages.db.new")));
}

// The folder used not to be synced after the rename, so that a power cut could undo the
// rename of a save reported as done.
TEST_F(FileTest, atomic_writer_fails_and_keeps_the_old_file_when_the_data_or_the_folder_cannot_be_synced)
{
    for (const char* sync : {"FlushFileBuffers", "fsync.folder"}) {
        SCOPED_TRACE(sync);
        write_host("Program Files/Corvane/pages.db", "old pages");
        AtomicFileWriter writer(u"%app_path%/pages.db");
        writer.write("new", 3);
        platform::ScopedFailure failing(sync);
        EXPECT_FALSE(writer.commit());
        // Read while the writer still lives: the failed commit itself must leave the old pages and
        // no .new file, without help from the destructor.
        EXPECT_EQ(read_host("Program Files/Corvane/pages.db"), "old pages");
        EXPECT_FALSE(fs::exists(device_root.host("Program Files/Corvane/pages.db.new")));
    }
}

} // namespace
