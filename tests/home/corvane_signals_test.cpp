// The program ended as a Linux user ends it: Ctrl-C, kill, or the end of the session.

#include "corvane_process_fixture.h"
#include "support/recording_archive.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using test_support::CorvaneProcess;

// The program used to die by the signal: no destructor ran, and the recording was left
// without its central directory, which no zip reader opens.
TEST_F(CorvaneProcess, a_signal_ends_the_program_as_its_exit_does_and_leaves_a_whole_recording)
{
    const fs::path archive = device_root.host("Temp/Corvane.exe.zip");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        test_support::install_touch_indicator(device_root.path());
        fs::remove(archive);
        start({"run"});
        // A few frames are in: each is a whole screen, deflated.
        ASSERT_TRUE(test_support::eventually([&] {
            std::error_code error;
            return fs::file_size(archive, error) > 30000 && !error;
        }));
        kill(pid, signal);
        EXPECT_EQ(wait_for_exit(), 0);
        const auto recording = test_support::read_recording(archive, 240, 320);
        EXPECT_EQ(recording.problem, "");
        ASSERT_FALSE(recording.frame_names.empty());
        EXPECT_EQ(recording.frame_names.front(), "00000.bmp");
        char last[16];
        std::snprintf(last, sizeof last, "%05zu.bmp", recording.frame_names.size() - 1);
        EXPECT_EQ(recording.frame_names.back(), last);
    }
}

} // namespace
