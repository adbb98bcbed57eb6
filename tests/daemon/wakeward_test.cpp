// The power daemon as the device runs it: the real `wakeward` on the test's root beside the
// real `corvane`, driven by the device tool.

#include "foundation/queue_codes.h"
#include "foundation/registry.h"
#include "platform/device_root.h"
#include "platform/handles.h"
#include "platform/host_settings.h"
#include "platform/ipc/msg_queue.h"
#include "platform/ipc/power.h"
#include "platform/process/process.h"
#include "platform/process/standin_description.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/recording_archive.h"
#include "support/temp_device_root.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
using test_support::eventually;

namespace {

namespace fs = std::filesystem;

std::string read_log(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    return text;
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The dispatch lines of display-off: the reader's own line of the broadcast ends the same way.
std::size_t runlocks_dispatched(const std::string& text)
{
    return count_of(text, " MESSAGE_RUNLOCK\n") - count_of(text, "read_message MESSAGE_RUNLOCK\n");
}

class WakewardTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override { foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1); }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "wakeward log:\n"
                      << daemon_log().substr(0, 4000) << "\nhome log:\n"
                      << home_log() << "\n";
        if (daemon > 0 && !daemon_ended()) {
            wakeward({"kill"});
            if (!eventually([&] { return daemon_ended(); }, std::chrono::seconds(5)))
                kill(daemon, SIGKILL);
            daemon_ended();
        }
        for (pid_t pid : helpers)
            kill(pid, SIGKILL);
        for (pid_t pid : helpers)
            waitpid(pid, nullptr, 0);
        if (pid_t home = home_screen_pid())
            kill(home, SIGKILL);
    }

    std::vector<std::string> environment(const std::string& program, std::vector<std::string> extra = {})
    {
        extra.push_back("CORVANE_PROGRAM=" + program);
        extra.push_back("CORVANE_CORVANE_BIN=" CORVANE_PROGRAM_PATH);
        extra.push_back("CORVANE_STANDIN_BIN=" CORVANE_STANDIN_PATH);
        extra.push_back("CORVANE_DISPLAY=headless");
        return test_support::role_environment(device_root.path(), extra);
    }

    void start_daemon()
    {
        daemon = test_support::start_process(CORVANE_WAKEWARD_PATH, {}, environment("Wakeward.exe"));
        ASSERT_GT(daemon, 0);
        ASSERT_TRUE(daemon_logged("WinMain 1\n"));
    }

    // Runs a program to its end on the root; its exit code.
    int run(const std::string& program, const std::vector<std::string>& args, const std::string& name,
        std::vector<std::string> extra = {}, std::string* output = nullptr)
    {
        auto result = test_support::run_child_with(program, args, environment(name, std::move(extra)));
        if (output)
            *output = result.output;
        return result.exit_code;
    }

    int wakeward(const std::vector<std::string>& args)
    {
        return run(CORVANE_WAKEWARD_PATH, args, "Wakeward.exe");
    }
    int tool(const std::vector<std::string>& args)
    {
        return run(CORVANE_DEVICE_TOOL_PATH, args, "corvane-device");
    }

    bool daemon_ended()
    {
        if (daemon <= 0)
            return true;
        int status = 0;
        if (waitpid(daemon, &status, WNOHANG) != daemon)
            return false;
        daemon = -1;
        return true;
    }

    std::string daemon_log() { return read_log(device_root.host("Temp/Wakeward.exe.txt")); }
    std::string home_log() { return read_log(device_root.host("Temp/Corvane.exe.txt")); }
    bool daemon_logged(const std::string& line, std::size_t times = 1)
    {
        return eventually([&] { return count_of(daemon_log(), line) >= times; });
    }
    bool home_logged(const std::string& line, std::size_t times = 1)
    {
        return eventually([&] { return count_of(home_log(), line) >= times; });
    }

    static pid_t home_screen_pid()
    {
        HWND window = FindWindow(u"FacettoClass_Corvane", nullptr);
        DWORD pid = 0;
        if (window)
            GetWindowThreadProcessId(window, &pid);
        return static_cast<pid_t>(pid);
    }

    // The word the running home screen was started with, as the process's command line holds
    // it: the daemon's start of it shows here.
    static std::string home_screen_word()
    {
        pid_t pid = home_screen_pid();
        if (pid == 0)
            return {};
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto first_end = line.find('\0');
        if (first_end == std::string::npos)
            return {};
        return line.substr(first_end + 1, line.find('\0', first_end + 1) - first_end - 1);
    }

    // The real home screen shows the lock panel once its form has taken the lock.
    bool lock_panel_shown(std::size_t times = 1) { return home_logged("lock value=true\n", times); }

    // The home screen started by hand, as a person would start it, with its window up.
    void start_home_screen()
    {
        pid_t pid = test_support::start_process(CORVANE_PROGRAM_PATH, {"run"}, environment("Corvane.exe"));
        ASSERT_GT(pid, 0);
        helpers.push_back(pid);
        // Its window comes before its form: a program started earlier would lose the front
        // to it.
        ASSERT_TRUE(home_logged("WinMain 4\n"));
        ASSERT_TRUE(eventually([] { return home_screen_pid() != 0; }));
    }

    // A program of the device in front of the home screen.
    HWND start_notes()
    {
        std::ofstream(device_root.host("Windows/notes.exe"), std::ios::binary)
            << write_standin_description({u"Notes", u"NotesClass", "text", true});
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
        PROCESS_INFORMATION information;
        if (!CreateProcess(u"\\Windows\\notes.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                nullptr, &information))
            return nullptr;
        CloseHandle(information.hProcess);
        CloseHandle(information.hThread);
        HWND notes = nullptr;
        bool in_front = eventually([&] {
            notes = FindWindow(u"NotesClass", nullptr);
            return notes && GetForegroundWindow() == notes;
        });
        return in_front ? notes : nullptr;
    }

    bool hook_listening() const
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(runtime_dir(), error))
            if (entry.path().filename().string().starts_with("hook-"))
                return true;
        return false;
    }

    // The daemon's hook is up once the display forwards to it: the first code of a stroke
    // made after it shows that.
    void wait_for_hook()
    {
        ASSERT_TRUE(eventually([&] { return hook_listening(); }));
    }

    pid_t daemon = -1;
    std::vector<pid_t> helpers;
};

// Legs of 60 pixels at 45 degrees, the ends 120 pixels apart.
const std::vector<std::string> v_stroke {"stroke", "60", "100", "120", "160", "180", "100", "--ms", "150"};
const std::vector<std::string> inverted_v_stroke {
    "stroke", "60", "200", "120", "140", "180", "200", "--ms", "150"};

TEST_F(WakewardTest, display_off_starts_the_home_screen_locked_and_a_slide_unlocks_it)
{
    start_daemon();
    UnattendedRequests before = unattended_requests();
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(eventually([&] { return runlocks_dispatched(daemon_log()) == 1; }));
    ASSERT_TRUE(daemon_logged("MESSAGE_RUNLOCK CreateProcess\n"));
    ASSERT_TRUE(eventually([&] { return home_screen_word() == "lock"; }));
    ASSERT_TRUE(lock_panel_shown());
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n"));
    // Kept running while the home screen came up, then let go.
    UnattendedRequests after = unattended_requests();
    EXPECT_GT(after.on, before.on);
    EXPECT_GT(after.off, before.off);

    ASSERT_EQ(tool({"power", "on"}), 0);
    // The knob dragged the whole track.
    ASSERT_EQ(tool({"stroke", "39", "270", "236", "270", "24"}), 0);
    ASSERT_TRUE(home_logged("remove_modal_form done\n"));
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKEXIT\n"));

    ASSERT_EQ(wakeward({"kill"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_EXIT\n"));
    EXPECT_TRUE(eventually([&] { return daemon_ended(); }));
    EXPECT_FALSE(hook_listening());
}

TEST_F(WakewardTest, a_v_closes_the_program_in_front_and_an_inverted_v_brings_the_home_screen_up)
{
    start_daemon();
    start_home_screen();
    wait_for_hook();
    HWND notes = start_notes();
    ASSERT_NE(notes, nullptr);

    // Drawn right to left, too short or too steep: nothing.
    ASSERT_EQ(tool({"stroke", "180", "100", "120", "160", "60", "100", "--ms", "100"}), 0);
    ASSERT_EQ(tool({"stroke", "100", "100", "120", "120", "140", "100", "--ms", "100"}), 0);
    ASSERT_EQ(tool({"stroke", "100", "60", "110", "160", "120", "60", "--ms", "100"}), 0);
    ASSERT_EQ(tool(v_stroke), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_CLOSE\n"));
    EXPECT_TRUE(eventually([&] { return !IsWindow(notes); }));

    ASSERT_EQ(tool(inverted_v_stroke), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNTOUCH\n"));
    ASSERT_TRUE(home_logged("on_other_instance_started1:run"));

    // The home screen in front is not a program the stroke closes.
    ASSERT_EQ(tool(v_stroke), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_CLOSE\n", 2));
    EXPECT_EQ(count_of(daemon_log(), " MESSAGE_CLOSE\n"), 2u);
    EXPECT_EQ(count_of(daemon_log(), " MESSAGE_RUNTOUCH\n"), 1u);
    EXPECT_NE(home_screen_pid(), 0);
}

TEST_F(WakewardTest, turning_the_screen_during_a_stroke_gives_it_up)
{
    start_daemon();
    start_home_screen();
    wait_for_hook();
    ASSERT_EQ(tool({"press", "60", "100"}), 0);
    for (int step = 1; step <= 6; ++step)
        ASSERT_EQ(tool({"move", std::to_string(60 + step * 10), std::to_string(100 + step * 10)}), 0);
    ASSERT_EQ(tool({"rotate", "1"}), 0);
    for (int step = 1; step <= 6; ++step)
        ASSERT_EQ(tool({"move", std::to_string(120 + step * 10), std::to_string(160 - step * 10)}), 0);
    ASSERT_EQ(tool({"release", "180", "100"}), 0);
    ASSERT_EQ(tool({"rotate", "0"}), 0);
    ASSERT_EQ(tool(v_stroke), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_CLOSE\n"));
    EXPECT_EQ(count_of(daemon_log(), " MESSAGE_CLOSE\n"), 1u);
}

TEST_F(WakewardTest, without_the_journal_hook_the_daemon_runs_on_without_strokes)
{
    ASSERT_TRUE(set_host_setting("module.coredll.CallNextHookEx", "off"));
    start_daemon();
    ASSERT_TRUE(daemon_logged("GestureHook no journal hook\n"));
    EXPECT_FALSE(hook_listening());
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    EXPECT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n"));
}

// A start of the program begins the log file anew, so only the home screen's log tells what
// the daemon handed after it.
// The power registrations of a process (of any, for 0) in the runtime directory: one that ends
// in order stops its own, one that dies leaves them for the next broadcast to find stale.
std::vector<std::string> power_registrations(pid_t pid)
{
    std::vector<std::string> held;
    std::error_code error;
    const std::string prefix = pid ? std::to_string(pid) + "-" : "";
    for (const auto& entry : fs::directory_iterator(runtime_dir() / "power", error))
        if (entry.path().extension() == ".reg" && entry.path().filename().string().starts_with(prefix))
            held.push_back(entry.path().filename().string());
    return held;
}

// The queue is free for a new reader.
bool queue_released()
{
    const auto options = foundation::queue_options(foundation::QueueEnd::reader);
    HANDLE queue = CreateMsgQueue(foundation::corvane_queue, &options);
    if (!queue)
        return false;
    CloseMsgQueue(queue);
    return true;
}

// The daemon used to die by the signal, its queue and power registration left behind.
TEST_F(WakewardTest, a_signal_ends_the_daemon_as_kill_does_and_lets_go_of_its_queue_and_power_registration)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove(device_root.host("Temp/Wakeward.exe.txt"));
        start_daemon();
        const pid_t pid = daemon;
        ASSERT_FALSE(power_registrations(pid).empty());
        kill(daemon, signal);
        int status = -1;
        ASSERT_TRUE(
            eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10)));
        daemon = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(daemon_logged(" MESSAGE_EXIT\n"));
        EXPECT_EQ(power_registrations(pid), std::vector<std::string> {});
        EXPECT_TRUE(queue_released());
    }
}

// Ctrl-C in the terminal of the run script reaches its whole process group: the script, the
// home screen in front and the daemon it started in the background.
TEST_F(WakewardTest, ctrl_c_in_the_run_script_s_terminal_ends_the_home_screen_whole_and_then_the_daemon)
{
    // The script as it is, in a tree of its own whose build holds this build's programs and
    // whose cmake finds the build done.
    const fs::path tree = device_root.path() / "tree";
    for (const char* folder : {"tools", "build/release", "bin"})
        fs::create_directories(tree / folder);
    fs::create_symlink(CORVANE_SOURCE_DIR "/tools/run-corvane.sh", tree / "tools" / "run-corvane.sh");
    fs::create_symlink(CORVANE_WAKEWARD_PATH, tree / "build" / "release" / "wakeward");
    fs::create_symlink(CORVANE_PROGRAM_PATH, tree / "build" / "release" / "corvane");
    std::ofstream(tree / "bin" / "cmake") << "#!/bin/sh\nexit 0\n";
    fs::permissions(tree / "bin" / "cmake", fs::perms::owner_all);
    test_support::install_touch_indicator(device_root.path());

    std::vector<std::string> environment = test_support::role_environment(device_root.path(),
        {"CORVANE_DISPLAY=headless", "CORVANE_CORVANE_BIN=" CORVANE_PROGRAM_PATH,
            "CORVANE_STANDIN_BIN=" CORVANE_STANDIN_PATH});
    for (std::string& entry : environment)
        if (entry.starts_with("PATH="))
            entry = "PATH=" + (tree / "bin").string() + ":" + entry.substr(5);
    const std::string script = (tree / "tools" / "run-corvane.sh").string();
    const pid_t group = fork();
    ASSERT_GE(group, 0);
    if (group == 0) {
        setpgid(0, 0);
        std::vector<char*> argv {const_cast<char*>(script.c_str()), nullptr};
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        execve(script.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    setpgid(group, group);
    struct Group {
        pid_t id;
        ~Group() { kill(-id, SIGKILL); }
    } ended_at_last {group};

    const fs::path archive = device_root.host("Temp/Corvane.exe.zip");
    ASSERT_TRUE(daemon_logged("WinMain 1\n"));
    ASSERT_TRUE(eventually([&] {
        std::error_code error;
        return home_screen_pid() != 0 && fs::file_size(archive, error) > 30000 && !error;
    }));
    kill(-group, SIGINT);
    int status = -1;
    ASSERT_TRUE(
        eventually([&] { return waitpid(group, &status, WNOHANG) == group; }, std::chrono::seconds(20)));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const auto recording = test_support::read_recording(archive, 240, 320);
    EXPECT_EQ(recording.problem, "");
    EXPECT_FALSE(recording.frame_names.empty());
    EXPECT_TRUE(daemon_logged(" MESSAGE_EXIT\n"));
    EXPECT_EQ(home_screen_pid(), 0);
    EXPECT_EQ(power_registrations(0), std::vector<std::string> {});
    EXPECT_TRUE(queue_released());
}

TEST_F(WakewardTest, a_second_start_pokes_the_running_daemon_and_ends)
{
    start_daemon();
    ASSERT_EQ(wakeward({"run"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUN\n"));
    ASSERT_TRUE(eventually([&] { return home_screen_word() == "runsplash"; }));
    EXPECT_FALSE(daemon_ended());

    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n"));
    ASSERT_EQ(wakeward({"run"}), 0);
    ASSERT_TRUE(home_logged("on_other_instance_started1:lockoff"));
    ASSERT_TRUE(daemon_logged("MESSAGE_RUN lock CreateProcess\n"));
    EXPECT_FALSE(daemon_ended());
}

TEST_F(WakewardTest, the_end_of_the_started_home_screen_counts_as_unlocked)
{
    start_daemon();
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n"));
    pid_t home = home_screen_pid();
    ASSERT_NE(home, 0);
    kill(home, SIGKILL);
    ASSERT_TRUE(daemon_logged(" PROCESS EXIT\n"));
    // Unlocked again: the next display-off starts a locked home screen anew.
    ASSERT_EQ(tool({"power", "on"}), 0);
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(eventually([&] { return runlocks_dispatched(daemon_log()) == 2; }));
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n", 2));
}

TEST_F(WakewardTest, suspend_hands_lockup_only_while_locked)
{
    start_daemon();
    ASSERT_EQ(tool({"power", "suspend"}), 0);
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n"));
    EXPECT_EQ(count_of(daemon_log(), "MESSAGE_RUNLOCKUP"), 0u);

    // Display-off while locked does nothing, and logs nothing.
    ASSERT_EQ(tool({"power", "on"}), 0);
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_EQ(tool({"power", "suspend"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKUP\n"));
    ASSERT_TRUE(home_logged("on_other_instance_started1:lockup"));
    EXPECT_EQ(runlocks_dispatched(daemon_log()), 1u);
}

// The mended fault: a home screen that ended while locked was started again with "lockoff",
// a word a first start refuses.
TEST_F(WakewardTest, a_locked_daemon_without_a_home_screen_starts_it_with_a_word_it_takes)
{
    start_daemon();
    start_home_screen();
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(home_logged("on_other_instance_started1:lock"));
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n"));
    // Started by hand, it is not watched: the daemon stays locked when it goes.
    kill(home_screen_pid(), SIGKILL);
    ASSERT_TRUE(eventually([] { return home_screen_pid() == 0; }));
    ASSERT_EQ(wakeward({"run"}), 0);
    ASSERT_TRUE(daemon_logged("MESSAGE_RUN lock CreateProcess\n", 2));
    ASSERT_TRUE(eventually([&] { return home_screen_word() == "run"; }));
    // A word the first start took: the home form came up, and no message box refused it.
    EXPECT_TRUE(home_logged("view\n"));
    std::string dialogs;
    EXPECT_EQ(run(CORVANE_DEVICE_TOOL_PATH, {"dialogs"}, "corvane-device", {}, &dialogs), 0);
    EXPECT_EQ(dialogs.find("Please run links"), std::string::npos) << dialogs;
}

// The mended fault: a failed start left its empty handle in the wait set, and the loop could
// no longer wait on the queue.
TEST_F(WakewardTest, a_failed_start_of_the_home_screen_leaves_the_loop_reading_the_queue)
{
    daemon = test_support::start_process(
        CORVANE_WAKEWARD_PATH, {}, environment("Wakeward.exe", {"CORVANE_FAIL=CreateProcess"}));
    ASSERT_TRUE(daemon_logged("WinMain 1\n"));
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(daemon_logged("MESSAGE_RUNLOCK CreateProcess\n"));
    ASSERT_EQ(tool({"power", "on"}), 0);
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    // Still unlocked, still reading.
    ASSERT_TRUE(daemon_logged("MESSAGE_RUNLOCK CreateProcess\n", 2));
    const unsigned char exit_code = foundation::MESSAGE_EXIT;
    ASSERT_TRUE(write_named_msg_queue(foundation::corvane_queue, &exit_code, 1, 1000));
    EXPECT_TRUE(daemon_logged(" MESSAGE_EXIT\n"));
    EXPECT_TRUE(eventually([&] { return daemon_ended(); }));
}

TEST_F(WakewardTest, a_flood_of_close_codes_is_read_one_for_one)
{
    start_daemon();
    constexpr int writers = 8;
    std::vector<int> fds;
    std::vector<pid_t> pids;
    for (int i = 0; i < writers; ++i) {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        pids.push_back(test_support::start_process(test_support::role_program(), {"write_close_codes"},
            environment("test_roles", {"WRITE_COUNT=1250"}), pipe_fds[1]));
        close(pipe_fds[1]);
        fds.push_back(pipe_fds[0]);
    }
    long delivered = 0;
    for (int i = 0; i < writers; ++i) {
        std::string text;
        char buffer[64];
        for (ssize_t got; (got = read(fds[i], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        close(fds[i]);
        waitpid(pids[i], nullptr, 0);
        auto at = text.find("delivered=");
        ASSERT_NE(at, std::string::npos) << text;
        delivered += std::stol(text.substr(at + 10));
    }
    EXPECT_GT(delivered, 0);
    // Not by a second start of the program, which would begin the log anew.
    const unsigned char exit_code = foundation::MESSAGE_EXIT;
    ASSERT_TRUE(write_named_msg_queue(foundation::corvane_queue, &exit_code, 1, 1000));
    ASSERT_TRUE(eventually([&] { return daemon_ended(); }, std::chrono::seconds(60)));
    EXPECT_EQ(count_of(daemon_log(), " MESSAGE_CLOSE\n"), static_cast<std::size_t>(delivered));
    EXPECT_EQ(count_of(daemon_log(), " MESSAGE_EXIT\n"), 1u);
}

// Sends one code to the daemon's queue as a process of another uid would: the peer's uid is
// the one it connected with, while it can still find the socket. What went wrong, or nothing.
std::string send_as_other_user(const fs::path& socket_path, unsigned char code)
{
    return test_support::failure_in_child([&]() -> std::string {
        prctl(PR_SET_KEEPCAPS, 1);
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            return "no other uid";
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] {};
        data[0].effective = data[0].permitted = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (syscall(SYS_capset, &header, data) != 0)
            return "no capabilities";
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return "no connection";
        return send(fd, &code, 1, MSG_NOSIGNAL) == 1 ? "" : "closed by the reader first";
    });
}

TEST_F(WakewardTest, codes_of_another_user_neither_stop_the_daemon_nor_lift_the_lock)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process of another uid";
    start_daemon();
    ASSERT_EQ(tool({"power", "display-off"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKDONE\n"));
    fs::path queue;
    for (const auto& entry : fs::directory_iterator(runtime_dir()))
        if (entry.path().filename().string().starts_with("mq-") && entry.path().extension() == ".sock")
            queue = entry.path();
    ASSERT_FALSE(queue.empty());
    // Connected as the other user; the send itself may already find the connection refused.
    for (unsigned char code : {foundation::MESSAGE_RUNLOCKEXIT, foundation::MESSAGE_EXIT}) {
        const std::string failure = send_as_other_user(queue, code);
        EXPECT_TRUE(failure.empty() || failure == "closed by the reader first") << failure;
    }
    // A code of our own behind them shows that they were read and dropped.
    ASSERT_EQ(tool({"power", "suspend"}), 0);
    ASSERT_TRUE(daemon_logged(" MESSAGE_RUNLOCKUP\n"));
    EXPECT_EQ(count_of(daemon_log(), " MESSAGE_RUNLOCKEXIT\n"), 0u);
    EXPECT_EQ(count_of(daemon_log(), " MESSAGE_EXIT\n"), 0u);
    EXPECT_FALSE(daemon_ended());
}

} // namespace
