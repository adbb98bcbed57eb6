/*
 * Checks how a second start of the program passes its word to the instance already running. The
 * second starts are real child processes, while the test process plays the running instance and
 * owns the window. A word travels in two stages: a sent message puts it on the stack of command
 * words, and a posted message later makes the application take the top word and give it to the
 * listener. The tests hold these stages apart by serving sent messages first and pumping the queue
 * afterwards.
 */
#include "foundation/log.h"
#include "gui/shell/handover/instance_handover.h"
#include "shell_fixture.h"
#include "support/child_process.h"

#include <atomic>
#include <thread>

namespace {

using gui::InstanceHandover;

class WordListener final : public gui::ApplicationListener {
public:
    void on_other_instance_started(const std::u16string& word) override { words.push_back(word); }
    std::vector<std::u16string> words;
};

class HandoverTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        app = std::make_unique<gui::Application>(u"Corvane");
        app->set_listener(&listener);
    }
    void TearDown() override
    {
        app->set_listener(nullptr);
        ShellTest::TearDown();
    }

    // Starts the second instances one after the other while this one serves sent messages
    // only, so that the posted words wait until every start has ended.
    std::vector<std::string> start_others(const std::vector<std::string>& words)
    {
        std::vector<std::string> outputs;
        std::atomic<bool> done = false;
        // The children run on a thread of their own because a sent message waits until the
        // window's thread has handled it; starting them from that thread would leave both sides
        // waiting. outputs needs no lock, since it is read only after the join.
        std::thread starter([&] {
            for (const auto& word : words) {
                auto second_start = test_support::run_role(
                    "hand_word_to_running_instance", device_root.path(), {"HANDOVER_WORD=" + word});
                outputs.push_back(second_start.output);
            }
            done = true;
        });
        platform::MSG msg;
        // PeekMessage delivers sent messages whatever its filter says. The narrow filter and
        // PM_NOREMOVE leave the posted ones in the queue.
        while (!done) {
            platform::PeekMessage(
                &msg, nullptr, platform::WM_APP + 7, platform::WM_APP + 7, platform::PM_NOREMOVE);
            platform::wait_for_message(10);
        }
        starter.join();
        return outputs;
    }

    WordListener listener;
};

TEST_F(HandoverTest, a_second_start_hands_its_word_over_and_the_empty_word_arrives_empty)
{
    auto outputs = start_others({"lock", ""});
    ASSERT_EQ(outputs.size(), 2u);
    for (const auto& output : outputs)
        EXPECT_NE(output.find("found=1"), std::string::npos) << output;
    // Both words are stacked and none is served yet, which shows that delivery waits for the pump.
    EXPECT_EQ(app->game().command_words().size(), 2u);
    pump();
    // The word that arrived last is served first.
    EXPECT_EQ(listener.words, (std::vector<std::u16string> {u"", u"lock"}));
    EXPECT_TRUE(app->game().command_words().empty());
}

TEST_F(HandoverTest, two_words_in_quick_succession_are_handled_last_first)
{
    start_others({"lock", "lockup"});
    pump();
    EXPECT_EQ(listener.words, (std::vector<std::u16string> {u"lockup", u"lock"}));
}

TEST_F(HandoverTest, a_message_box_of_the_instance_comes_to_the_front_and_no_word_is_sent)
{
    platform::WNDCLASS dialog_class;
    dialog_class.lpfnWndProc = platform::DefWindowProc;
    dialog_class.lpszClassName = u"Dialog";
    platform::RegisterClass(&dialog_class);
    // Owned by the main window, so the second start can find it as a message box of this instance.
    platform::HWND box = platform::CreateWindowEx(0, u"Dialog", u"Corvane", platform::WS_VISIBLE, 0, 0, 100,
        50, app->game().window(), nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    auto outputs = start_others({"lock"});
    EXPECT_NE(outputs[0].find("found=1"), std::string::npos) << outputs[0];
    pump();
    EXPECT_TRUE(listener.words.empty());
    EXPECT_EQ(platform::GetForegroundWindow(), box);
    // The window goes before its class, as a class cannot be unregistered while a window of it
    // exists.
    platform::DestroyWindow(box);
    platform::UnregisterClass(u"Dialog", nullptr);
}

TEST_F(HandoverTest, a_copy_with_another_tag_is_not_a_word)
{
    platform::COPYDATASTRUCT data;
    data.dwData = 3;
    std::u16string word = u"lock";
    // The length is in bytes: four UTF-16 units of two bytes each, without a terminator. The data
    // is well formed, so only the tag can be the reason for refusing it.
    data.cbData = 8;
    data.lpData = word.data();
    platform::SendMessage(
        app->game().window(), platform::WM_COPYDATA, 0, reinterpret_cast<platform::LPARAM>(&data));
    pump();
    EXPECT_TRUE(listener.words.empty());
}

TEST_F(HandoverTest, the_instance_mutex_is_free_once_the_window_exists)
{
    // Asked separately because a mutex may be taken again by the thread that already holds it, so
    // the wait below would succeed in that case too.
    EXPECT_FALSE(InstanceHandover::holds_mutex());
    platform::HANDLE mutex = platform::CreateMutex(nullptr, platform::FALSE, u"FacettoClass_Corvane");
    ASSERT_NE(mutex, nullptr);
    // A wait of 0 returns at once, with WAIT_OBJECT_0 only if the mutex could be taken.
    EXPECT_EQ(platform::WaitForSingleObject(mutex, 0), platform::WAIT_OBJECT_0);
    platform::ReleaseMutex(mutex);
    platform::CloseHandle(mutex);
}

// Mended: a start whose window class cannot be registered ends, instead of running on with the
// instance mutex held and no window.
TEST(HandoverFailure, failed_class_registration_is_fatal)
{
    test_support::TempDeviceRoot root;
    // Run as a child process because the expected outcome is that the process ends.
    auto result = test_support::run_role("start_with_class_taken", root.path(), {"CORVANE_DISPLAY=headless"});
    EXPECT_EQ(result.exit_code, static_cast<int>(foundation::gluck_exit_code)) << result.output;
    EXPECT_EQ(result.output.find("still running"), std::string::npos) << result.output;
}

} // namespace
