#include "platform/process/host_programs.h"

#include "support/temp_device_root.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using HostPrograms = test_support::DeviceRootTest;

// Mended: without CORVANE_STANDIN_BIN the stand-ins were looked for only beside the running
// program, which the programs of tools/ and tests/ are not.
TEST_F(HostPrograms, programs_of_the_build_tree_find_the_host_programs_with_no_variable_set)
{
    unsetenv("CORVANE_STANDIN_BIN");
    const auto standin = platform::find_host_program("standin");
    ASSERT_TRUE(standin);
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(*standin, CORVANE_STANDIN_PATH, error)) << standin->string();

    // A variable that names a binary wins over the tree.
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    EXPECT_EQ(platform::find_host_program("standin"), fs::path(CORVANE_STANDIN_PATH));
    unsetenv("CORVANE_STANDIN_BIN");
}

TEST_F(HostPrograms, a_host_program_found_nowhere_is_said_once_on_stderr)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::find_host_program("no-such-program"));
    EXPECT_FALSE(platform::find_host_program("no-such-program"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("platform_tests: the host program no-such-program is in none of "
                         "CORVANE_NO_SUCH_PROGRAM_BIN, ",
                  0),
        0u)
        << said;
    EXPECT_TRUE(said.ends_with("/tools/no-such-program/no-such-program; what it runs cannot start\n"))
        << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
}

} // namespace
