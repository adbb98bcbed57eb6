/*
 * Checks when the program's log is written, what its bytes are, and how it behaves when the "Log"
 * registry value changes. That value is the switch, and it may be changed by the same thread,
 * another thread or another process; tests call get_log() again after a change so that it takes
 * effect. File contents are compared byte for byte, mostly after a flush.
 */
#include "foundation/log.h"

#include "foundation/registry.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace foundation;
namespace fs = std::filesystem;

namespace {

const std::u16string hemlo = u"HKEY_CURRENT_USER\\Software\\Hemlo";

class LogTest : public test_support::DeviceRootTest {
protected:
    fs::path log_file() const { return device_root.host("Temp/Corvane.exe.txt"); }

    std::string log_bytes() const
    {
        std::ifstream in(log_file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The text as it lies in the file: the mark, then each unit little-endian.
    static std::string utf16_file(std::string_view ascii)
    {
        // "on\n" becomes FF FE 6F 00 6E 00 0A 00. The zero is added as a char, since an appended
        // string literal would end at it and add nothing.
        std::string out = "\xFF\xFE";
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    }
};

// A missing value and a stored 0 both mean off, and then not even an empty file is made.
TEST_F(LogTest, without_the_switch_nothing_is_written_anywhere)
{
    LogStream& log = get_log();
    log << "WinMain 0\n";
    log.flush();
    EXPECT_FALSE(is_log_enabled());
    EXPECT_FALSE(fs::exists(log_file()));
    reg_write_dword(hemlo, u"Log", 0);
    get_log() << "still off\n";
    EXPECT_FALSE(fs::exists(log_file()));
}

TEST_F(LogTest, with_the_switch_lines_go_to_the_program_file_in_utf16)
{
    reg_write_dword(hemlo, u"Log", 1);
    // Narrow and wide text may be mixed in one line; 0.5 comes out with six decimals and true as a
    // word.
    get_log() << u"WinMain " << 1 << " " << 0.5 << " " << true << " " << std::u16string(u"x") << "\n";
    get_log().flush();
    EXPECT_TRUE(is_log_enabled());
    EXPECT_EQ(log_bytes(), utf16_file("WinMain 1 0.500000 true x\n"));
}

// "first" is lost because switching on again starts the file afresh, and "lost" because the log
// was off.
TEST_F(LogTest, switching_off_and_on_again_empties_the_file)
{
    reg_write_dword(hemlo, u"Log", 1);
    get_log() << "first\n";
    reg_write_dword(hemlo, u"Log", 0);
    get_log() << "lost\n";
    reg_write_dword(hemlo, u"Log", 1);
    get_log() << "second\n";
    get_log().flush();
    EXPECT_EQ(log_bytes(), utf16_file("second\n"));
}

// The daemon logs from its input thread while the main thread's request may switch the log:
// the stream a thread holds must survive the switch.
// The check is the address sanitizer's: writing to a freed stream fails the run.
TEST_F(LogTest, a_stream_held_by_one_thread_survives_a_switch_by_another)
{
    reg_write_dword(hemlo, u"Log", 1);
    std::atomic<bool> stop = false;
    std::thread writer([&stop] {
        while (!stop) {
            // One reference serves twenty lines, which gives the other thread time to switch while
            // it is in use.
            LogStream& held = get_log();
            for (int i = 0; i < 20; ++i)
                held << "line " << i << "\n";
        }
    });
    // Starts with off and ends with on, as the last i is 19.
    for (int i = 0; i < 20; ++i)
        reg_write_dword(hemlo, u"Log", i % 2);
    // Must come before join(), which would otherwise wait forever.
    stop = true;
    writer.join();
}

TEST_F(LogTest, switching_in_another_process_takes_effect_at_the_next_line)
{
    auto switch_in_child = [this](const char* value) {
        auto child = test_support::run_role(
            "set_log_switch", device_root.path(), {std::string("LOG_SWITCH=") + value});
        // A failed assertion leaves only this lambda, not the test that called it.
        ASSERT_EQ(child.exit_code, 0) << child.output;
    };
    get_log() << "before\n";
    switch_in_child("1");
    get_log() << "on\n";
    switch_in_child("0");
    get_log() << "off\n";
    get_log().flush();
    // Switching off keeps what was already written; only switching on again empties the file.
    EXPECT_EQ(log_bytes(), utf16_file("on\n"));
}

TEST_F(LogTest, gluck_ends_the_process_with_a_failure_right_after_its_flushed_line)
{
    reg_write_dword(hemlo, u"Log", 1);
    // The block runs in a process of its own, so ending it leaves the test running, and the log
    // file remains to be read here.
    EXPECT_EXIT(
        {
            get_log() << "before\n";
            gluck("get_app_path()", "path is more then MAX_PATH long");
        },
        ::testing::ExitedWithCode(static_cast<int>(gluck_exit_code)), "");
    // The exit check above compares with the same constant and would also pass if it were 0.
    EXPECT_NE(gluck_exit_code, 0u);
    std::string bytes = log_bytes();
    // The mark is cut off because this line is compared with the end of the file, not its start.
    std::string last = utf16_file("Gluck: path is more then MAX_PATH long @ get_app_path()\n").substr(2);
    ASSERT_GE(bytes.size(), last.size());
    EXPECT_EQ(bytes.substr(bytes.size() - last.size()), last);
}

} // namespace
