/*
 * Checks how the starter acts on its command words, both at its own start and when another
 * instance hands one over. The form cases begin with start and a word, may pass further words to
 * on_other_instance_started, and then look at the application's form stack, the lock panel and the
 * starter's flags.
 */
#include "home/starter.h"

#include "home_form_fixture.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandWords, only_the_three_start_words_start_the_program)
{
    for (const char16_t* word : {u"run", u"lock", u"runsplash"})
        EXPECT_TRUE(home::is_start_word(word));
    // The match is exact in case and spaces. The word lockoff starts nothing, yet a running
    // instance obeys it, as a later case shows.
    for (const char16_t* word : {u"Run", u"run ", u"", u" run", u"lockup", u"lockoff", u"LOCK", u"run lock"})
        EXPECT_FALSE(home::is_start_word(word));
}

using StarterTest = test::HomeFormTest;

TEST_F(StarterTest, run_pushes_the_home_form_and_the_starter_becomes_the_listener)
{
    start(u"run");
    EXPECT_EQ(app->top_form(), form());
    EXPECT_EQ(app->listener(), starter.get());
    EXPECT_FALSE(form()->lock_panel()->visible());
}

// Mended faults: the starter stayed in the application's listener slot, and the home form on
// the form stack, after they were destroyed.
TEST_F(StarterTest, the_starter_and_the_home_form_leave_the_application_when_destroyed)
{
    start(u"run");
    // The application lives on here, so it can be asked what it still refers to.
    starter.reset();
    EXPECT_EQ(app->listener(), nullptr);
    EXPECT_EQ(app->form_count(), 0U);
}

TEST_F(StarterTest, lock_handed_over_pushes_a_removed_home_form_and_shows_the_lock)
{
    start(u"run");
    // The form leaves the stack at once but the object stays, so the word lock can push the same
    // form again.
    ASSERT_TRUE(app->remove_form(*form(), gui::Animate::no));
    starter->on_other_instance_started(u"lock");
    EXPECT_TRUE(app->is_on_stack(*form()));
    EXPECT_TRUE(form()->lock_panel()->visible());
    EXPECT_TRUE(starter->locking());
}

TEST_F(StarterTest, run_handed_to_a_locked_instance_keeps_the_lock_screen)
{
    start(u"lock");
    starter->on_other_instance_started(u"run");
    // The flag follows the last word, while the lock panel stays until it is lifted, so the two
    // differ here.
    EXPECT_FALSE(starter->locking());
    EXPECT_TRUE(form()->lock_panel()->visible());
}

TEST_F(StarterTest, lockoff_lifts_the_lock_only_while_another_window_is_in_front)
{
    start(u"lock");
    platform::SetForegroundWindow(app->game().window());
    starter->on_other_instance_started(u"lockoff");
    EXPECT_TRUE(form()->lock_panel()->visible());

    platform::WNDCLASS other_class;
    other_class.lpfnWndProc = platform::DefWindowProc;
    other_class.lpszClassName = u"CallWindow";
    platform::RegisterClass(&other_class);
    platform::HWND call = platform::CreateWindowEx(
        0, u"CallWindow", u"Call", platform::WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    platform::SetForegroundWindow(call);
    // Reading the codes empties the list, so the check below sees only what the second lockoff
    // sent.
    codes();
    starter->on_other_instance_started(u"lockoff");
    EXPECT_FALSE(form()->lock_panel()->visible());
    EXPECT_EQ(codes(), std::vector<int> {foundation::MESSAGE_RUNLOCKEXIT});
    platform::DestroyWindow(call);
}

TEST_F(StarterTest, runsplash_on_a_first_start_shows_only_the_gesture_help)
{
    start(u"runsplash");
    EXPECT_EQ(app->form_count(), 1U);
    EXPECT_EQ(app->top_form(), &form()->gesture_help());
    EXPECT_FALSE(app->is_on_stack(*form()));
}

// Mended faults: "run" or "lock" after "runsplash" left the help above the home screen, and a
// second "runsplash" put it on the stack twice.
TEST_F(StarterTest, the_gesture_help_shows_once_and_gives_way_to_run_and_lock)
{
    struct Case {
        const char16_t* then;
        bool locked;
    };
    for (const Case c : {Case {u"run", false}, Case {u"lock", true}}) {
        start(u"runsplash");
        starter->on_other_instance_started(u"runsplash");
        frames(30);
        EXPECT_EQ(app->form_count(), 1U);
        starter->on_other_instance_started(c.then);
        frames(30);
        EXPECT_FALSE(app->is_on_stack(form()->gesture_help()));
        EXPECT_EQ(app->top_form(), form());
        EXPECT_EQ(form()->lock_panel()->visible(), c.locked);
        // Destroying the starter takes its forms off the stack, so the next word begins afresh.
        starter.reset();
    }
}

TEST_F(StarterTest, the_lock_takes_the_gesture_help_off_the_stack)
{
    // Starting with run puts the home form on the stack first, unlike the case above, where the
    // help is there alone.
    start(u"run");
    starter->on_other_instance_started(u"runsplash");
    frames(30);
    ASSERT_TRUE(app->is_on_stack(form()->gesture_help()));
    starter->on_other_instance_started(u"lock");
    frames(30);
    EXPECT_FALSE(app->is_on_stack(form()->gesture_help()));
}

TEST_F(StarterTest, a_word_handed_over_replaces_the_last_and_clears_both_flags)
{
    start(u"lock");
    // A word the starter does not know is still stored as it came, and the locking flag that lock
    // had set goes back to false.
    starter->on_other_instance_started(u"Unknown");
    EXPECT_EQ(starter->word(), u"Unknown");
    EXPECT_FALSE(starter->locking());
    EXPECT_FALSE(starter->showing_splash());
}

} // namespace
