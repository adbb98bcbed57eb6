#pragma once

// The real program on a seeded root, driven from outside by the device tool as a user and the
// power daemon would: the test reads the daemon's end of the queue itself.

#include "foundation/queue_codes.h"
#include "home/icons/home_icon.h"
#include "platform/display/frame.h"
#include "platform/display/png_file.h"
#include "platform/ipc/msg_queue.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_device_root.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace test_support {

class CorvaneProcess : public ::testing::Test {
protected:
    explicit CorvaneProcess(RootContents contents = RootContents::seeded)
        : device_root(contents)
    {
    }

    void SetUp() override
    {
        const auto options = foundation::queue_options(foundation::QueueEnd::reader);
        queue = platform::CreateMsgQueue(foundation::corvane_queue, &options);
        ASSERT_NE(queue, nullptr);
    }

    void TearDown() override
    {
        stop();
        close_standins();
        end_started_programs();
        platform::CloseMsgQueue(queue);
    }

    // The programs the home screen started outlive it: each is ended by the process id of its
    // window, so that none holds the test's output open or runs on in a removed root.
    void end_started_programs() const { end_window_owners(tool({"windows"}).output); }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> extra {
            "CORVANE_DISPLAY=headless", std::string("CORVANE_STANDIN_BIN=") + CORVANE_STANDIN_PATH};
        extra.insert(extra.end(), extra_environment.begin(), extra_environment.end());
        return role_environment(device_root.path(), extra);
    }

    // A program of the phone that the home screen starts, as a stand-in that obeys WM_CLOSE.
    void install_standin(const std::string& file) const
    {
        const std::filesystem::path path = device_root.host(file);
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream(path, std::ios::binary)
            << platform::write_standin_description({u"Program", standin_class, "", true});
    }

    // Every stand-in the program started; none may outlive the case's root.
    static void close_standins()
    {
        const auto windows = [] {
            std::vector<platform::HWND> found;
            platform::EnumWindows(
                [](platform::HWND window, platform::LPARAM list) {
                    char16_t name[32] = {};
                    platform::GetClassName(window, name, 32);
                    if (std::u16string_view(name) == standin_class)
                        reinterpret_cast<std::vector<platform::HWND>*>(list)->push_back(window);
                    return platform::TRUE;
                },
                reinterpret_cast<platform::LPARAM>(&found));
            return found;
        };
        const std::size_t started = platform::launch_journal().size();
        eventually([&] { return windows().size() >= started; }, std::chrono::seconds(2));
        for (platform::HWND window : windows())
            platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
        eventually([&] { return windows().empty(); });
    }

    // The home pages the program starts with: one record per kind and its parameter, on page 0.
    void write_pages(const std::vector<std::pair<std::u16string, std::u16string>>& icons) const
    {
        struct Sink final : foundation::Writer {
            std::size_t write(const void* source, std::size_t n) override
            {
                bytes.append(static_cast<const char*>(source), n);
                return n;
            }
            bool is_open() const override { return true; }
            std::string bytes;
        } sink;
        const auto count = static_cast<std::uint32_t>(icons.size());
        sink.write(&count, 4);
        for (const auto& [kind, parameter] : icons)
            home::save_icon_record(sink, 0, kind, parameter);
        const std::filesystem::path path = device_root.host("Program Files/Corvane/pages.db");
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream(path, std::ios::binary) << sink.bytes;
    }

    void pim(std::vector<std::string> words) const
    {
        words.insert(words.begin(), "pim");
        const auto result = tool(words);
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

    // Waits until two screenshots a little apart are the same: the form or menu that a tap
    // brought is in place, its transition over.
    void wait_until_still()
    {
        const std::filesystem::path shot = device_root.host("still.png");
        const auto take = [&] {
            tool({"screenshot", shot.string()});
            std::ifstream in(shot, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string last = take();
        EXPECT_TRUE(eventually([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::string now = take();
            const bool still = !now.empty() && now == last;
            last = std::move(now);
            return still;
        }));
    }

    // Taps until the journal holds one more launch than before, for a form that may still be
    // on its way in; the launch it holds then, or an empty record.
    platform::LaunchRecord launch_on_tap(int x, int y)
    {
        const std::size_t before = platform::launch_journal().size();
        for (int tries = 0; tries < 10; ++tries) {
            EXPECT_EQ(tool({"tap", std::to_string(x), std::to_string(y)}).exit_code, 0);
            if (eventually([&] { return platform::launch_journal().size() > before; },
                    std::chrono::milliseconds(500)))
                return platform::launch_journal().back();
        }
        return {};
    }

    void start(const std::vector<std::string>& arguments)
    {
        pid = start_process(CORVANE_PROGRAM_PATH, arguments, environment());
        ASSERT_GT(pid, 0);
    }

    // Ends the program at once, as a pulled battery would: what it saved before stays.
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    bool running()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid)
            pid = -1;
        return pid > 0;
    }

    ChildResult tool(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"--root", device_root.path().string()});
        return run_child(CORVANE_DEVICE_TOOL_PATH, arguments);
    }

    // A second start with the word, which hands it to the running instance and ends.
    int hand_over(const std::string& word) const
    {
        const pid_t second = start_process(CORVANE_PROGRAM_PATH, {word}, environment());
        int status = 0;
        if (second <= 0 || waitpid(second, &status, 0) != second)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool home_screen_up() const
    {
        return tool({"windows"}).output.find("visible\tFacettoClass_Corvane") != std::string::npos;
    }

    // The exit code once the program has ended by itself, or -1.
    int wait_for_exit(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        int status = 0;
        bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<int> codes_within(std::chrono::milliseconds limit)
    {
        std::vector<int> read;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::uint8_t byte = 0;
            platform::DWORD size = 0;
            platform::DWORD flags = 0;
            if (platform::ReadMsgQueue(queue, &byte, 1, &size, 50, &flags))
                read.push_back(byte);
        }
        return read;
    }

    // The first code that arrives within the limit, or -1.
    int next_code(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::uint8_t byte = 0;
        platform::DWORD size = 0;
        platform::DWORD flags = 0;
        const auto ms = static_cast<platform::DWORD>(limit.count());
        return platform::ReadMsgQueue(queue, &byte, 1, &size, ms, &flags) ? byte : -1;
    }

    void screenshot(const std::string& name) const
    {
        const std::filesystem::path shots = std::filesystem::path(CORVANE_BINARY_DIR) / "screens";
        std::error_code error;
        std::filesystem::create_directories(shots, error);
        // The first frame may still be on its way.
        ChildResult shot;
        EXPECT_TRUE(eventually([&] {
            shot = tool({"screenshot", (shots / (name + ".png")).string()});
            return shot.exit_code == 0;
        })) << shot.output;
    }

    // The last presented frame, or an empty one while none is.
    platform::Frame frame() const
    {
        const std::filesystem::path file = device_root.host("Temp/frame.png");
        if (tool({"screenshot", file.string()}).exit_code != 0)
            return {};
        std::ifstream in(file, std::ios::binary);
        return platform::decode_png(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // A frame that stayed the same for half a second: icons have reached their cells and the
    // pages stand still, even on a machine too loaded to present every frame in time. Empty
    // when the screen never settled.
    platform::Frame settled_frame(std::chrono::milliseconds limit = std::chrono::seconds(20)) const
    {
        using clock = std::chrono::steady_clock;
        platform::Frame last = frame();
        auto unchanged_since = clock::now();
        const auto deadline = unchanged_since + limit;
        while (clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            platform::Frame next = frame();
            if (next.empty() || next.width != last.width || next.pixels != last.pixels) {
                last = std::move(next);
                unchanged_since = clock::now();
            } else if (clock::now() - unchanged_since >= std::chrono::milliseconds(500)) {
                return next;
            }
        }
        return {};
    }

    // The program's log, when the test turned it on before the start; one byte per UTF-16 unit.
    std::string home_log() const
    {
        std::ifstream in(device_root.host("Temp/Corvane.exe.txt"), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }

    std::size_t times_logged(const std::string& line) const
    {
        const std::string text = home_log();
        std::size_t count = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
            ++count;
        return count;
    }

    bool home_logged(const std::string& line, std::size_t times = 1) const
    {
        return eventually([&] { return times_logged(line) >= times; });
    }

    static constexpr const char16_t* standin_class = u"CorvaneProcessStandin";

    TempDeviceRoot device_root;
    // Added to the program's environment at its start.
    std::vector<std::string> extra_environment;
    platform::HANDLE queue = nullptr;
    pid_t pid = -1;
};

} // namespace test_support
