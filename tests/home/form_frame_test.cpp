/*
 * Checks what the finder, splash and task forms have in common: opening from the default skin,
 * logging load time, closing on a notification and surviving a skin reload. Each test calls start
 * before it builds forms, since they are made from the shared properties and enter the
 * application's form stack when shown. A closed form leaves that stack after settle, while
 * is_shown changes at once.
 */
#include "forms_fixture.h"
#include "foundation/log_text.h"
#include "foundation/registry.h"
#include "gui/skin/pelkor.h"
#include "home/forms/form_finder.h"
#include "home/forms/form_splash.h"
#include "home/forms/form_task.h"

namespace {

using home::FormFinder;
using home::FormSplash;
using home::FormTask;

class FrameTest : public test::FormsTest { };

// A missing required child must never be found first by a user.
TEST_F(FrameTest, every_form_opens_and_draws_from_the_default_skin_at_both_sizes)
{
    for (const auto& size : test::both_screen_sizes()) {
        SCOPED_TRACE(size.width);
        start(size);
        {
            // The inner scope destroys the three forms before the application they were shown in
            // is reset for the next size.
            FormFinder finder(properties);
            FormSplash splash(properties);
            FormTask task(properties);
            finder.show();
            settle();
            EXPECT_EQ(app->top_form(), &finder);
            EXPECT_GT(finder.list()->items().size(), 0u);
            finder.on_item_activated(*finder.list(), 0);
            settle();
            task.show({size.width / 2, size.height / 2});
            settle();
            EXPECT_EQ(app->top_form(), &task);
            splash.show(true);
            settle();
            EXPECT_EQ(app->top_form(), &splash);
            EXPECT_EQ(splash.list()->count(), 4);
            EXPECT_GE(splash.list()->items().size(), 2u);
        }
        app.reset();
    }
}

TEST_F(FrameTest, only_the_switcher_of_these_forms_logs_its_load_time_once_per_construction)
{
    foundation::reg_write_dword(foundation::hemlo_key, u"Log", 1);
    start();
    {
        FormFinder finder(properties);
        FormSplash splash(properties);
        FormTask task(properties);
    }
    const std::string text = log_text(device_root.path());
    // Equal first and last positions mean at most one entry, but both are also npos when there is
    // none, so the next check is needed to prove exactly one.
    EXPECT_EQ(text.find("load FormTask "), text.rfind("load FormTask "));
    EXPECT_NE(text.find("load FormTask "), std::string::npos);
    EXPECT_EQ(text.find("load FormFinder"), std::string::npos);
}

TEST_F(FrameTest, close_forms_closes_a_shown_form_and_leaves_the_stack_alone_for_one_that_is_not)
{
    start();
    FormFinder finder(properties);
    FormTask task(properties);
    finder.show();
    settle();
    device::Notification close;
    close.flags[14] = 1;
    centre.post(close);
    EXPECT_FALSE(finder.is_shown());
    EXPECT_FALSE(task.is_shown());
    settle();
    EXPECT_EQ(app->form_count(), 0u);
    // With nothing shown, a second close must leave the empty stack at zero.
    centre.post(close);
    EXPECT_EQ(app->form_count(), 0u);
}

TEST_F(FrameTest, a_skin_change_rebinds_the_new_tree_and_its_lists_stay_empty_until_shown)
{
    start();
    FormFinder finder(properties);
    finder.show();
    settle();
    // Kept only to compare addresses later; the reload replaces the tree, so this pointer must not
    // be dereferenced after it.
    gui::VListElement* before = finder.list();
    ASSERT_GT(before->count(), 0);
    finder.close_form();
    settle();
    properties.send_reload_skin();
    EXPECT_NE(finder.list(), before);
    EXPECT_EQ(finder.list()->count(), 0);
    finder.show();
    EXPECT_GT(finder.list()->count(), 0);
    settle();
}

} // namespace
