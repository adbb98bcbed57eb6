#include "home/forms/form_task.h"

#include "forms_fixture.h"
#include "home/forms/task_list_element.h"
#include "platform/handles.h"
#include "platform/process/process.h"
#include "platform/process/standin_description.h"
#include "platform/sync/wait.h"
#include "platform/ui/window.h"
#include "support/eventually.h"

#include <fstream>

namespace {

using home::FormTask;
using home::TaskListElement;
using namespace platform;

TEST(FormTaskPaging, nodes_across_the_screen_are_at_least_one_and_at_most_six)
{
    // Width, shift and expected nodes. The shift halves the width: 480 at shift 1 counts as 240
    // and gives 3, at shift 0 it gives 6.
    const std::vector<std::tuple<int, int, int>> cases {
        {240, 0, 3},
        {480, 1, 3},
        {480, 0, 6},
        {1000, 0, 6},
        {150, 0, 1},
        // Mended: no room for a column once gave no page count at all.
        {100, 0, 1},
        {40, 0, 1},
        {0, 0, 1},
    };
    for (auto [width, shift, nodes] : cases)
        EXPECT_EQ(FormTask::nodes_for_width(width, shift), nodes) << width << " at shift " << shift;
    // Tasks, nodes and expected pages. The division rounds up, so 7 tasks by 3 need 3 pages, and 0
    // nodes give 0 pages instead of a division by zero.
    const std::vector<std::tuple<int, int, int>> pages {
        {0, 3, 0}, {1, 3, 1}, {6, 3, 2}, {7, 3, 3}, {7, 0, 0}};
    for (auto [tasks, nodes, count] : pages)
        EXPECT_EQ(FormTask::page_count(tasks, nodes), count) << tasks << " by " << nodes;
}

class TaskTest : public test::FormsTest {
protected:
    // The form goes first, while the windows it lists still exist. The class can be unregistered
    // only after its windows are destroyed. A process is ended through its handle, so the handles
    // are closed last.
    ~TaskTest() override
    {
        form.reset();
        for (HWND window : windows)
            DestroyWindow(window);
        UnregisterClass(u"SwitcherTestClass", nullptr);
        for (auto& information : started) {
            terminate_other_process(information.hProcess, 0);
            CloseHandle(information.hProcess);
            CloseHandle(information.hThread);
        }
    }

    void SetUp() override
    {
        FormsTest::SetUp();
        // start loads the skin and language into the properties from which the form is then built.
        start();
        form = std::make_unique<FormTask>(properties);
    }

    HWND open_window(const std::u16string& title)
    {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"SwitcherTestClass";
        // From the second window on the class is already registered; the result is ignored and the
        // existing class is used.
        RegisterClass(&wc);
        HWND window = CreateWindowEx(
            0, wc.lpszClassName, title.c_str(), WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        windows.push_back(window);
        return window;
    }

    void start_standin(const std::string& file, const std::u16string& title, bool obeys_close)
    {
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
        std::ofstream(device_root.host("Windows/" + file), std::ios::binary)
            << write_standin_description({title, u"StandinClass_" + title, "program", obeys_close});
        // Widens the name character by character, which holds for plain ASCII file names only.
        const std::u16string path = u"\\Windows\\" + std::u16string(file.begin(), file.end());
        PROCESS_INFORMATION information;
        ASSERT_TRUE(CreateProcess(
            path.c_str(), u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information));
        // Kept so that the destructor can end the process and close both handles, even if the case
        // fails early.
        started.push_back(information);
    }

    // A started program needs time to open its window, so this polls until exactly this many tasks
    // are listed. Each try uses a list of its own and leaves the form's list alone.
    bool lists(std::size_t count)
    {
        return test_support::eventually([&] {
            device::TaskList probe;
            probe.refresh();
            return probe.tasks().size() == count;
        });
    }

    // The page the list made for a page number, made again if it scrolled away.
    TaskListElement* page(int number) { return dynamic_cast<TaskListElement*>(form->list()->item(number)); }

    std::unique_ptr<FormTask> form;
    std::vector<HWND> windows;
    std::vector<PROCESS_INFORMATION> started;
};

TEST_F(TaskTest, seven_programs_on_a_narrow_screen_give_three_pages_of_three)
{
    for (const char16_t* title : {u"Alpha", u"Bravo", u"Charlie", u"Delta", u"Echo", u"Foxtrot", u"Golf"})
        open_window(title);
    form->show({120, 160});
    settle();
    ASSERT_EQ(app->top_form(), form.get());
    EXPECT_EQ(form->nodes_per_page(), 3);
    EXPECT_EQ(form->list()->count(), 3);
    TaskListElement* first = page(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(0)->text(), u"Alpha");
    EXPECT_EQ(first->title(2)->text(), u"Charlie");
    for (int node = 3; node < TaskListElement::node_count; ++node)
        EXPECT_FALSE(first->node_frame(node)->visible()) << node;

    // The last page shows the one program left; the nodes it does not fill keep their frame.
    std::unique_ptr<gui::Element> made;
    form->create_item(made, *form->list(), 2);
    auto* last = dynamic_cast<TaskListElement*>(made.get());
    ASSERT_NE(last, nullptr);
    last->index = 2;
    last->update(*form->list(), gui::RowPlacement::refreshed);
    EXPECT_EQ(last->title(0)->text(), u"Golf");
    EXPECT_TRUE(last->task_button(0)->enabled());
    for (int node = 1; node < 3; ++node) {
        EXPECT_TRUE(last->node_frame(node)->visible());
        EXPECT_FALSE(last->task_button(node)->enabled());
        EXPECT_FALSE(last->holder(node)->visible());
        EXPECT_FALSE(last->stop_button(node)->visible());
    }
    EXPECT_FALSE(last->node_frame(3)->visible());
}

TEST_F(TaskTest, no_programs_give_an_empty_list_and_back_closes)
{
    form->show({10, 10});
    settle();
    EXPECT_EQ(form->list()->count(), 0);
    form->on_click(*dynamic_cast<gui::ButtonElement*>(form->find(u"btnBack")), {});
    EXPECT_FALSE(form->is_shown());
    settle();
    EXPECT_EQ(app->form_count(), 0u);
}

TEST_F(TaskTest, each_show_zooms_from_its_own_point_with_a_new_transition)
{
    form->show({10, 20});
    // Read straight after show, before settle lets the transition run out.
    auto* first = dynamic_cast<gui::ZoomTransition*>(form->visibility_animation());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->start_point(), (gui::Pair {10, 20}));
    settle();
    form->close_form();
    settle();
    form->show({200, 300});
    auto* second = dynamic_cast<gui::ZoomTransition*>(form->visibility_animation());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->start_point(), (gui::Pair {200, 300}));
    settle();
}

TEST_F(TaskTest, stop_on_a_program_that_obeys_marks_it_waiting_and_it_leaves_within_a_frame_of_going)
{
    start_standin("obeys.exe", u"Obeys", true);
    ASSERT_TRUE(lists(1));
    form->show({120, 160});
    settle();
    TaskListElement* shown = page(0);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->title(0)->text(), u"Obeys");
    shown->on_click(*shown->stop_button(0), {});
    EXPECT_TRUE(shown->waiting_flag(0));
    EXPECT_TRUE(shown->wait_indicator(0)->visible());
    EXPECT_FALSE(shown->icon_node(0)->visible());
    EXPECT_EQ(form->waiting_windows().size(), 1u);

    // Only a frame removes an entry from the waiting windows. None runs inside this wait, so
    // element 0 stays valid until the window is gone.
    ASSERT_TRUE(test_support::eventually([&] { return !IsWindow(form->waiting_windows()[0]); }));
    frame();
    EXPECT_TRUE(form->waiting_windows().empty());
    EXPECT_EQ(form->list()->count(), 0);
}

TEST_F(TaskTest, a_second_stop_on_a_program_that_ignores_the_close_ends_its_process)
{
    start_standin("stubborn.exe", u"Stubborn", false);
    ASSERT_TRUE(lists(1));
    // Must exist before the taps, as it keeps only what is posted during its life.
    test::NotificationLog log;
    form->show({120, 160});
    settle();
    TaskListElement* shown = page(0);
    ASSERT_NE(shown, nullptr);
    tap(*shown->stop_button(0), form->list()->position());
    ASSERT_TRUE(shown->wait_indicator(0)->visible());
    frame();
    ASSERT_EQ(page(0), shown) << "a program that keeps running keeps its page";

    // Mended: the second stop re-paged at once and deleted the page whose click was running.
    tap(*shown->stop_button(0), form->list()->position());
    EXPECT_EQ(log.count(7), 1);
    // The same page object must survive its own click; paging again is left to the next frame.
    EXPECT_EQ(page(0), shown);
    EXPECT_EQ(WaitForSingleObject(started[0].hProcess, 10000), WAIT_OBJECT_0);
    frame();
    // Frames run inside the wait because the form notices the ended program only on a frame.
    ASSERT_TRUE(test_support::eventually([&] {
        frame();
        return form->list()->count() == 0;
    }));
}

TEST_F(TaskTest, a_waiting_program_on_a_later_page_shows_the_indicator_on_its_own_node)
{
    for (const char16_t* title : {u"Alpha", u"Bravo", u"Charlie", u"Delta", u"Echo"})
        open_window(title);
    form->show({120, 160});
    settle();
    // Echo is the second node of the second page.
    form->tasks().refresh();
    form->tasks().sort();
    form->waiting_windows().push_back(form->tasks().tasks()[4].window);
    std::unique_ptr<gui::Element> made;
    form->create_item(made, *form->list(), 1);
    auto* second = dynamic_cast<TaskListElement*>(made.get());
    ASSERT_NE(second, nullptr);
    second->index = 1;
    second->update(*form->list(), gui::RowPlacement::refreshed);
    EXPECT_FALSE(second->waiting_flag(0));
    EXPECT_TRUE(second->waiting_flag(1));
    EXPECT_TRUE(second->wait_indicator(1)->visible());
    EXPECT_FALSE(second->wait_indicator(0)->visible());
}

TEST_F(TaskTest, tasks_changed_re_pages_on_the_next_frame_while_shown_and_close_forms_closes)
{
    form->show({120, 160});
    settle();
    EXPECT_EQ(form->list()->count(), 0);
    open_window(u"Late");
    device::Notification changed;
    // Flag 7 says that the tasks changed. The count must still be 0 right after the post and turn
    // 1 only with the frame.
    changed.flags[7] = 1;
    centre.post(changed);
    EXPECT_EQ(form->list()->count(), 0);
    frame();
    EXPECT_EQ(form->list()->count(), 1);

    device::Notification close;
    close.flags[14] = 1;
    centre.post(close);
    EXPECT_FALSE(form->is_shown());
    settle();
    EXPECT_EQ(app->form_count(), 0u);
    // Closed, the form takes no notice of changes.
    centre.post(changed);
    // The closed form still exists here, so a change it went on handling would act in this frame.
    frame();
}

} // namespace
