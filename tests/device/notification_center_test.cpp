/*
 * Checks how a notification centre delivers posts to listeners that may come and go while a post
 * is running. A listener joins the current centre when it is constructed and leaves when it is
 * destroyed, so object lifetimes alone decide who is called. The Recorder tests write each call to
 * a shared journal, and comparing that journal proves both the order and the absence of calls.
 */
#include "device/notification_center.h"

#include "device/notification_listener.h"
#include "foundation/log.h"
#include "support/temp_device_root.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using device::Notification;
using device::NotificationCenter;
using device::NotificationListener;

namespace {

// Writes its name to the shared journal on every notification, then runs its action.
class Recorder final : public NotificationListener {
public:
    Recorder(std::vector<std::string>& journal, std::string name)
        : journal(journal)
        , name(std::move(name))
    {
    }

    void on_notification(const Notification& notification) override
    {
        journal.push_back(name + ":" + std::to_string(notification.flags[5]));
        // The action comes last because it may destroy this recorder; after it returns, no member
        // may be touched.
        if (action)
            action();
    }

    std::vector<std::string>& journal;
    std::string name;
    std::function<void()> action;
};

class NotificationCenterTest : public test_support::DeviceRootTest {
protected:
    Notification refresh()
    {
        Notification n;
        n.flags[5] = 1;
        return n;
    }

    // As a fixture member the centre exists before the recorders a test makes and outlives them.
    // The base class has already set up the device root by then.
    NotificationCenter centre;
    std::vector<std::string> journal;
};

} // namespace

TEST(Notification, starts_empty)
{
    const Notification n;
    for (auto flag : n.flags)
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(n.flags.size(), 18u);
    EXPECT_TRUE(n.path.empty() && n.key.empty() && n.contact_ids.empty() && n.names.empty());
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 0);
    EXPECT_EQ(n.contact_id, 0);
}

TEST_F(NotificationCenterTest, listeners_receive_a_post_in_joining_order)
{
    Recorder a(journal, "a");
    Recorder b(journal, "b");
    centre.post(refresh());
    centre.post(Notification {});
    EXPECT_EQ(journal, (std::vector<std::string> {"a:1", "b:1", "a:0", "b:0"}));
}

TEST_F(NotificationCenterTest, a_listener_destroyed_before_a_post_is_not_called)
{
    Recorder a(journal, "a");
    auto b = std::make_unique<Recorder>(journal, "b");
    Recorder c(journal, "c");
    b.reset();
    centre.post(refresh());
    EXPECT_EQ(journal, (std::vector<std::string> {"a:1", "c:1"}));
}

TEST_F(NotificationCenterTest, a_listener_joining_during_a_post_receives_it_after_the_earlier_ones)
{
    std::vector<std::unique_ptr<Recorder>> made;
    Recorder a(journal, "a");
    Recorder b(journal, "b");
    // The guard keeps a second call from adding another recorder. The new one joins at the end
    // while a is being served, so the same post reaches b first and then new.
    a.action = [&] {
        if (made.empty())
            made.push_back(std::make_unique<Recorder>(journal, "new"));
    };
    centre.post(refresh());
    EXPECT_EQ(journal, (std::vector<std::string> {"a:1", "b:1", "new:1"}));
}

// A post went on through the entry of a listener destroyed inside it.
TEST_F(NotificationCenterTest, a_listener_destroyed_by_an_earlier_one_during_a_post_is_not_called)
{
    Recorder a(journal, "a");
    auto b = std::make_unique<Recorder>(journal, "b");
    Recorder c(journal, "c");
    a.action = [&] { b.reset(); };
    centre.post(refresh());
    EXPECT_EQ(journal, (std::vector<std::string> {"a:1", "c:1"}));
    // A second post shows that b was really removed and not just skipped once.
    centre.post(refresh());
    EXPECT_EQ(journal, (std::vector<std::string> {"a:1", "c:1", "a:1", "c:1"}));
}

// A post read the next entry from the node of the listener that had just been destroyed.
TEST_F(NotificationCenterTest, a_listener_destroyed_during_its_own_call_lets_the_post_go_on)
{
    auto a = std::make_unique<Recorder>(journal, "a");
    Recorder b(journal, "b");
    // The recorder is destroyed while its own call is still on the stack, so the centre must not
    // need it to find the next listener.
    a->action = [&] { a.reset(); };
    centre.post(refresh());
    EXPECT_EQ(journal, (std::vector<std::string> {"a:1", "b:1"}));
}

TEST_F(NotificationCenterTest, a_post_from_a_listener_runs_whole_inside_the_first)
{
    Recorder a(journal, "a");
    auto b = std::make_unique<Recorder>(journal, "b");
    Recorder c(journal, "c");
    bool posted = false;
    // The outer post calls a, which records a:1 and posts again; the flag stops that from
    // repeating without end. The inner post runs to its end with a:0, b:0 and c:0. Only then is b
    // destroyed, so the outer post goes on with c:1 and no b:1.
    a.action = [&] {
        if (posted)
            return;
        posted = true;
        centre.post(Notification {});
        // Leaving inside the outer post, after the inner one has returned.
        b.reset();
    };
    centre.post(refresh());
    EXPECT_EQ(journal, (std::vector<std::string> {"a:1", "a:0", "b:0", "c:0", "c:1"}));
}

TEST_F(NotificationCenterTest, a_second_centre_is_fatal)
{
    // The fixture already holds a centre, so this second one ends the child process with the fatal
    // exit code.
    EXPECT_EXIT(NotificationCenter second,
        testing::ExitedWithCode(static_cast<int>(foundation::gluck_exit_code)), "");
}

TEST(NotificationListener, made_without_a_centre_is_fatal)
{
    test_support::TempDeviceRoot root;
    std::vector<std::string> journal;
    EXPECT_EXIT(
        Recorder(journal, "a"), testing::ExitedWithCode(static_cast<int>(foundation::gluck_exit_code)), "");
}

TEST(NotificationListener, may_outlive_its_centre)
{
    test_support::TempDeviceRoot root;
    std::vector<std::string> journal;
    auto centre = std::make_unique<NotificationCenter>();
    Recorder a(journal, "a");
    // The centre goes first, and a is destroyed only at the end of the scope. Its destructor must
    // therefore cope with there being no centre left to leave.
    centre.reset();
    EXPECT_EQ(NotificationCenter::instance(), nullptr);
}
