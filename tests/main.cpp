// The main of every test binary: the run gets its private folder before gtest or any test
// reads the environment, every test a root of its own, and the run fails when anything made
// the device root that HOME would give.

#include "support/test_run.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    test_support::TestRun run;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new test_support::RootForEveryTest);
    int result = RUN_ALL_TESTS();
    std::error_code error;
    if (std::filesystem::exists(run.default_root(), error) || error) {
        std::fprintf(stderr, "FAILED: a test made %s instead of using a root of its own\n",
            run.default_root().c_str());
        result = 1;
    }
    return result;
}
