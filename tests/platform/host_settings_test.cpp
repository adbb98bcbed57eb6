/*
 * Exercises the settings kept in a file under the device root, as seen by one process and by
 * several sharing that root. Values are written and looked up here, while child processes change
 * the same file from outside, and the tests check that this process notices. Forced sync failures
 * must leave the old file in place, and a stamp must tell whether settings looked up earlier may
 * still be relied on.
 */
#include "platform/host_settings.h"

#include "platform/display/screen_geometry.h"
#include "platform/fail_switch.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

using HostSettingsTest = test_support::DeviceRootTest;

// Reads the raw bytes, so that two readings can be compared exactly; a file that does not open
// gives an empty string.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path device_tool()
{
    // Goes from the running test program up past its own folder to the build folder: /b/tests/t
    // gives /b.
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "tools" / "corvane-device" / "corvane-device";
}

TEST_F(HostSettingsTest, a_rotation_by_the_device_tool_is_seen_by_the_next_lookup)
{
    if (!std::filesystem::exists(device_tool()))
        GTEST_SKIP() << "the device tool is not built beside the tests";
    // Looked up first, so that this process holds the settings as they were.
    ScreenGeometry before = current_screen_geometry();
    EXPECT_EQ(before.width, 240);
    EXPECT_EQ(before.orientation, 0);

    // The rotation happens in another process, so nothing in this one is told of it directly.
    auto tool
        = test_support::run_child(device_tool(), {"--root", device_root.path().string(), "rotate", "1"});
    ASSERT_EQ(tool.exit_code, 0) << tool.output;

    ScreenGeometry after = current_screen_geometry();
    EXPECT_EQ(after.orientation, 1);
    // A quarter turn exchanges the sides, so the width goes from 240 to 320.
    EXPECT_EQ(after.width, 320);
    EXPECT_EQ(after.height, 240);
}

TEST_F(HostSettingsTest, a_setting_written_here_is_seen_at_once_and_an_empty_value_removes_it)
{
    EXPECT_EQ(host_setting_int("screen_dpi", 96), 96);
    ASSERT_TRUE(set_host_setting("screen_dpi", "192"));
    EXPECT_EQ(host_setting_int("screen_dpi", 96), 192);
    EXPECT_EQ(host_setting_or("screen_dpi", ""), "192");
    ASSERT_TRUE(set_host_setting("screen_dpi", ""));
    // The optional shows that the entry is gone, where an empty string would mean it was still
    // stored.
    EXPECT_EQ(host_setting("screen_dpi"), std::nullopt);
}

TEST_F(HostSettingsTest, a_setting_whose_file_or_folder_cannot_be_synced_fails_and_leaves_the_old_file)
{
    ASSERT_TRUE(set_host_setting("screen_dpi", "192"));
    const std::filesystem::path file = device_root.host(".host/settings");
    const std::string before = read_file(file);
    // The two passes fail the sync of the file and of its folder in turn; both must report failure
    // and keep the earlier bytes.
    for (const char* sync : {"fsync", "fsync.folder"}) {
        SCOPED_TRACE(sync);
        ScopedFailure failing(sync);
        EXPECT_FALSE(set_host_setting("screen_dpi", "96"));
        EXPECT_EQ(read_file(file), before);
        // Counts leftover temporary files beside the settings, since a failed write has to clear
        // up after itself.
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            entries += entry.path().filename().string().starts_with("settings.new");
        EXPECT_EQ(entries, 0u);
    }
}

TEST_F(HostSettingsTest, a_stamp_stays_current_until_a_write_here_or_elsewhere_or_a_root_switch)
{
    // A stamp that was never taken is not current, so a cache starting with one has to look its
    // values up.
    EXPECT_FALSE(HostSettingsStamp().current());
    HostSettingsStamp stamp = HostSettingsStamp::now();
    EXPECT_TRUE(stamp.current());
    EXPECT_EQ(host_setting_int("screen_dpi", 96), 96);
    EXPECT_TRUE(stamp.current()) << "a lookup changes nothing";

    ASSERT_TRUE(set_host_setting("screen_dpi", "192"));
    EXPECT_FALSE(stamp.current());

    // Taken afresh before the child writes, so that only the child's change can make it stale.
    stamp = HostSettingsStamp::now();
    auto child
        = test_support::run_role("write_twenty_settings", device_root.path(), {"SETTING_PREFIX=child_"});
    ASSERT_EQ(child.exit_code, 0) << child.output;
    EXPECT_FALSE(stamp.current());

    stamp = HostSettingsStamp::now();
    {
        // Creating another root switches to it, and the end of this block switches back.
        test_support::TempDeviceRoot other;
        EXPECT_FALSE(stamp.current());
    }
    EXPECT_FALSE(stamp.current()) << "coming back is a switch of root too";
    EXPECT_TRUE(HostSettingsStamp::now().current());
}

// Mended fault: every write reads, changes and replaces the whole file, so two processes
// writing at once could each replace the other's change.
TEST_F(HostSettingsTest, concurrent_writers_in_two_processes_lose_no_setting)
{
    // Sized before the threads start, so that each fills its own element and the vector never
    // moves under them.
    std::vector<test_support::ChildResult> results(2);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            results[static_cast<std::size_t>(w)] = test_support::run_role("write_twenty_settings",
                device_root.path(), {std::string("SETTING_PREFIX=writer") + std::to_string(w) + "_"});
        });
    for (auto& writer : writers)
        writer.join();
    for (const auto& result : results) {
        ASSERT_EQ(result.exit_code, 0) << result.output;
    }
    // The prefixes keep the 40 names apart, from writer0_0 to writer1_19, so a change overwritten
    // by the other process shows up as a missing name.
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(host_setting("writer" + std::to_string(w) + "_" + std::to_string(i)), "1");
}

} // namespace
