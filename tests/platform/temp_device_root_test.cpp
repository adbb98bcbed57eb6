#include "support/temp_device_root.h"

#include "platform/device_root.h"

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
        runtime = platform::runtime_dir();
        EXPECT_EQ(platform::runtime_dir_of(root), runtime);
        std::ofstream(runtime / "display") << "left by a program";
        ASSERT_TRUE(fs::exists(runtime / "display"));
    }
    EXPECT_FALSE(fs::exists(runtime));
    EXPECT_FALSE(fs::exists(root));
}
