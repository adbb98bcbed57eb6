/*
 * Checks the journal record hook, which reports the screen's stylus events to a procedure on a
 * separate thread. Events are injected into a headless Screen, pass both to its input sink and to
 * the hook, and record_event stores them with the id of the thread it ran on. The list is shared
 * between threads, so it is touched only under seen_lock, and tests must wait for events instead
 * of expecting them at once.
 */
#include "platform/ipc/journal_hook.h"

#include "platform/display/screen.h"
#include "platform/host_settings.h"
#include "platform/process/modules.h"
#include "support/eventually.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

struct Seen {
    UINT message;
    UINT paramL;
    std::thread::id thread;
};

std::mutex seen_lock;
std::vector<Seen> seen;

// lParam carries a pointer to the event. The needed fields are copied during the call, so nothing
// depends on the event living longer, and codes other than HC_ACTION are not recorded.
LRESULT record_event(int code, WPARAM, LPARAM lParam)
{
    const auto& event = *reinterpret_cast<const EVENTMSG*>(lParam);
    std::lock_guard guard(seen_lock);
    if (code == HC_ACTION)
        seen.push_back({event.message, event.paramL, std::this_thread::get_id()});
    return 0;
}

// Returns a copy made under the lock, so a test can inspect it while the hook thread may still be
// adding events.
std::vector<Seen> events_seen()
{
    std::lock_guard guard(seen_lock);
    return seen;
}

class JournalHook : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        std::lock_guard guard(seen_lock);
        seen.clear();
    }
    // Runs after failed tests too, so no hook carries over to the next one. The result is ignored
    // because a test may have unhooked already or never set a hook.
    void TearDown() override { QAUnhookWindowsJournalHook(WH_JOURNALRECORD); }

    // Handed to the hook by address; as a member it outlives the unhook in TearDown.
    EVENTMSG record;
};

TEST_F(JournalHook, sees_every_stylus_event_of_the_screen_on_a_thread_of_its_own)
{
    ASSERT_TRUE(QASetWindowsJournalHook(WH_JOURNALRECORD, record_event, &record));
    Screen screen(BackendKind::headless);
    std::vector<InputKind> handled;
    screen.set_input_sink([&](const InputEvent& event) { handled.push_back(event.kind); });
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 10, 20));
    screen.inject(InputEvent::stylus(InputKind::stylus_move, -3, 400));
    // The key press reaches the sink but not the hook, hence three events seen and four handled.
    screen.inject(InputEvent::key_event(InputKind::key_down, 0x0D));
    screen.inject(InputEvent::stylus(InputKind::stylus_up, 12, 22));
    ASSERT_TRUE(test_support::eventually([] { return events_seen().size() == 3; }));
    auto events = events_seen();
    // 0x201, 0x200 and 0x202 are the left button down, mouse move and left button up messages: the
    // stylus is reported as a mouse.
    EXPECT_EQ(events[0].message, 0x201u);
    // x sits in the low 16 bits and y in the high 16.
    EXPECT_EQ(events[0].paramL, 10u | (20u << 16));
    EXPECT_EQ(events[1].message, 0x200u);
    // Signed x and y in the two halves.
    EXPECT_EQ(static_cast<std::int16_t>(events[1].paramL & 0xFFFF), -3);
    EXPECT_EQ(static_cast<std::int16_t>(events[1].paramL >> 16), 400);
    EXPECT_EQ(events[2].message, 0x202u);
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    // The hook only watches: the window got every event.
    EXPECT_EQ(handled.size(), 4u);
}

TEST_F(JournalHook, after_the_unhook_nothing_reaches_the_procedure)
{
    ASSERT_TRUE(QASetWindowsJournalHook(WH_JOURNALRECORD, record_event, &record));
    EXPECT_TRUE(QAUnhookWindowsJournalHook(WH_JOURNALRECORD));
    EXPECT_FALSE(QAUnhookWindowsJournalHook(WH_JOURNALRECORD));
    Screen screen(BackendKind::headless);
    screen.set_input_sink([](const InputEvent&) {});
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 1, 2));
    // Delivery happens on another thread, so an immediate check would pass even if an event were
    // on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(events_seen().empty());
}

TEST_F(JournalHook, only_the_journal_record_hook_with_a_procedure_and_a_record_is_set)
{
    // Hook type 1 is journal playback, which is refused even with a valid procedure and record.
    EXPECT_FALSE(QASetWindowsJournalHook(1, record_event, &record));
    EXPECT_FALSE(QASetWindowsJournalHook(WH_JOURNALRECORD, nullptr, &record));
    EXPECT_FALSE(QASetWindowsJournalHook(WH_JOURNALRECORD, record_event, nullptr));
}

TEST_F(JournalHook, coredll_exports_the_hook_by_name_and_each_entry_can_be_switched_off)
{
    HMODULE coredll = LoadLibrary(u"\\Windows\\coredll.dll");
    ASSERT_TRUE(coredll);
    for (const char16_t* name :
        {u"QASetWindowsJournalHook", u"QAUnhookWindowsJournalHook", u"CallNextHookEx"})
        EXPECT_TRUE(GetProcAddress(coredll, name)) << static_cast<int>(name[0]);
    // The setting takes effect on the next lookup, although the module is already loaded, and
    // leaves the other exports available.
    ASSERT_TRUE(set_host_setting("module.coredll.QASetWindowsJournalHook", "off"));
    EXPECT_FALSE(GetProcAddress(coredll, u"QASetWindowsJournalHook"));
    EXPECT_TRUE(GetProcAddress(coredll, u"CallNextHookEx"));
    // Switching off the whole module makes loading it fail, even with a handle from the earlier
    // load still held.
    ASSERT_TRUE(set_host_setting("module.coredll", "off"));
    EXPECT_FALSE(LoadLibrary(u"coredll.dll"));
}

} // namespace
