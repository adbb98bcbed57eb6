/*
 * Tests the helpers that give other tests their device root. Roots nest like a stack: the newest
 * is the one in force, and its end removes its directories and puts the one before it back. The
 * run as a whole also has a private folder, which holds these roots and the home directory.
 */
#include "support/temp_device_root.h"

#include "platform/device_root.h"
#include "support/test_run.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Mended: every test root used to leave its runtime directory behind.
TEST(TempDeviceRoot, removes_its_runtime_directory_with_the_root)
{
    fs::path root, runtime;
    {
        test_support::TempDeviceRoot device_root;
        root = device_root.path();
        // The runtime directory follows the root in force, so it has to be noted while device_root
        // is alive.
        runtime = platform::runtime_dir();
        EXPECT_EQ(platform::runtime_dir_of(root), runtime);
        // A file inside means that removing an empty directory would not be enough.
        std::ofstream(runtime / "display") << "left by a program";
        ASSERT_TRUE(fs::exists(runtime / "display"));
    }
    EXPECT_FALSE(fs::exists(runtime));
    EXPECT_FALSE(fs::exists(root));
}

TEST(TestRun, every_test_runs_on_a_root_of_its_own_inside_the_private_run)
{
    const fs::path run = test_support::TestRun::folder();
    ASSERT_FALSE(run.empty());
    const fs::path root = platform::device_root();
    EXPECT_EQ(root.parent_path(), run);
    EXPECT_NE(root, fs::path(std::getenv("CORVANE_ROOT"))); // not the run's fallback either
    EXPECT_EQ(fs::path(std::getenv("HOME")), run / "home");
    EXPECT_EQ(fs::path(std::getenv("XDG_DATA_HOME")), run / "home" / ".local" / "share");
    EXPECT_STREQ(std::getenv("CORVANE_DISPLAY"), "headless");
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
}

TEST(TempDeviceRoot, a_root_made_inside_another_gives_the_outer_back_when_it_ends)
{
    test_support::TempDeviceRoot outer;
    {
        test_support::TempDeviceRoot inner;
        EXPECT_EQ(platform::device_root(), inner.path());
    }
    EXPECT_EQ(platform::device_root(), outer.path());
}
