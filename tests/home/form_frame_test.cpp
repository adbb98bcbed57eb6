/*
 * Checks the home forms as a group: they open from the default skin, log their load time, name the
 * node a skin lacks, close on a notification and bind a new skin. A test calls start, builds its
 * forms on the fixture's shared properties and runs settle before it asks which shown form is on
 * top. The forms are locals, so they are destroyed before the application that the fixture holds.
 */
#include "forms_fixture.h"
#include "foundation/log_text.h"
#include "foundation/registry.h"
#include "gui/skin/pelkor.h"
#include "gui/skin/skin_fixture.h"
#include "home/forms/applet_item.h"
#include "home/forms/form_calendar.h"
#include "home/forms/form_contact.h"
#include "home/forms/form_contacts_list.h"
#include "home/forms/form_finder.h"
#include "home/forms/form_list.h"
#include "home/forms/form_splash.h"
#include "home/forms/form_task.h"
#include "home/forms/gesture_rows.h"

#include <functional>
#include <regex>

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
        // The application goes only after the inner block has destroyed its three forms, and
        // before the next pass starts one at the other size.
        app.reset();
    }
}

TEST_F(FrameTest, four_forms_log_their_load_time_once_per_construction_and_the_others_none)
{
    // The value is written before start and before a form is built, so that logging is on for the
    // whole test.
    foundation::reg_write_dword(foundation::hemlo_key, u"Log", 1);
    start();
    struct Case {
        const char* form;
        std::function<void()> build;
        bool logs;
    };
    const Case cases[] = {
        {"FormCalendar", [this] { home::FormCalendar form(properties); }, false},
        {"FormContact", [this] { home::FormContact form(properties); }, true},
        {"FormContactsList", [this] { home::FormContactsList form(properties); }, true},
        {"FormFinder", [this] { FormFinder form(properties); }, false},
        {"FormList", [this] { home::FormList form(properties); }, true},
        {"FormSplash", [this] { FormSplash form(properties); }, false},
        {"FormTask", [this] { FormTask form(properties); }, true},
    };
    for (const Case& c : cases)
        c.build();
    // The log is read once, after every form has been built, so a form that logged twice would
    // give two lines here instead of one.
    const std::string text = log_text(device_root.path());
    // The space after the form's name keeps names with a common beginning apart: "load FormContact
    // " does not match the line of FormContactsList.
    for (const Case& c : cases) {
        // The seconds taken, written with six decimals.
        const std::regex line(std::string("load ") + c.form + " [0-9]+\\.[0-9]{6}\n");
        const auto lines
            = std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator());
        EXPECT_EQ(lines, c.logs ? 1 : 0) << c.form;
        // The pattern would also give 0 for a line whose number is written differently, so for the
        // silent forms the bare prefix is searched for as well.
        if (!c.logs) {
            EXPECT_EQ(text.find(std::string("load ") + c.form + " "), std::string::npos) << c.form;
        }
    }
}

// A form that lacks its skin node or a child raises the exception that names it, when it is
// made and when it binds a new skin; so does a row whose template or child is missing.
TEST_F(FrameTest, a_missing_node_or_child_raises_the_exception_that_names_it)
{
    start();
    // A second set of properties holds the incomplete skin, while the fixture's own stay whole for
    // the form that is made first and rebound later.
    gui::PropertiesImpl broken(test::install_skin(device_root, "forms_broken"), 96);
    // Gives back the name the exception carries, or a fixed text when nothing is thrown, so a
    // failed comparison shows what happened.
    auto missing_node = [](const std::function<void()>& make) {
        try {
            make();
        } catch (const pelkor::NodeNotFoundInSkin& e) {
            return e.node_name;
        }
        return std::u16string(u"nothing raised");
    };
    // Joins parent and child, as in "FormFinder/listFinder", so that one comparison checks both
    // names.
    auto missing_child = [](const std::function<void()>& make) {
        try {
            make();
        } catch (const pelkor::NodeNotFound& e) {
            return e.parent_id + u"/" + e.child_name;
        }
        return std::u16string(u"nothing raised");
    };
    EXPECT_EQ(missing_node([&] { FormTask task(broken); }), u"FormTask");
    EXPECT_EQ(missing_child([&] { FormFinder finder(broken); }), u"FormFinder/listFinder");
    // This form binds the whole skin first; the failure must then come from reload_skin, not from
    // the constructor.
    FormFinder finder(properties);
    EXPECT_EQ(missing_child([&] { finder.reload_skin(broken); }), u"FormFinder/listFinder");
    EXPECT_EQ(missing_node([&] { home::GestureRun row(broken); }), u"GestureRun");
    // One flag is enough for the single row built below.
    const std::vector<bool> check_bits(1, false);
    device::Applet applet;
    applet.kind = u"link";
    applet.title = u"Notes";
    EXPECT_EQ(
        missing_child([&] { home::AppletItem row(broken, applet, check_bits); }), u"AppletItem/checked");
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
    // The shown state is checked right after the post, before a frame has run; the stack is
    // counted only after settle.
    EXPECT_FALSE(finder.is_shown());
    EXPECT_FALSE(task.is_shown());
    settle();
    EXPECT_EQ(app->form_count(), 0u);
    // With nothing shown any more, a second close must leave the count at 0.
    centre.post(close);
    EXPECT_EQ(app->form_count(), 0u);
}

TEST_F(FrameTest, a_skin_change_rebinds_the_new_tree_and_its_lists_stay_empty_until_shown)
{
    start();
    FormFinder finder(properties);
    finder.show();
    settle();
    gui::VListElement* before = finder.list();
    ASSERT_GT(before->count(), 0);
    finder.close_form();
    settle();
    properties.send_reload_skin();
    // The old pointer is only compared here. It must not be followed once the skin has been
    // reloaded.
    EXPECT_NE(finder.list(), before);
    EXPECT_EQ(finder.list()->count(), 0);
    finder.show();
    // The count is read before settle, so show itself has to fill the list.
    EXPECT_GT(finder.list()->count(), 0);
    settle();
}

} // namespace
