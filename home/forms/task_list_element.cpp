#include "home/forms/task_list_element.h"

#include "device/notification_center.h"
#include "gui/elements/bind_child.h"
#include "gui/skin/pelkor.h"
#include "home/forms/form_task.h"

#include <algorithm>
#include <string>

namespace home {

namespace {

// Throws with the parent's id when the skin has no such button, so the later code can use the
// bound pointers without null tests.
void bind_button(
    gui::ButtonElement*& out, gui::Element& parent, std::u16string_view name, gui::ButtonListener* listener)
{
    if (!gui::try_bind_child(out, parent, name, listener))
        pelkor::throw_node_not_found(parent.id(), std::u16string(name));
}

} // namespace

TaskListElement::TaskListElement(const gui::PropertiesImpl& properties, int nodes_per_page, FormTask& form)
    : form(form)
    , task_count(static_cast<int>(form.tasks().tasks().size()))
    , nodes_per_page(nodes_per_page)
    , waiting_flags(static_cast<std::size_t>(std::max(nodes_per_page, 0)), false)
{
    if (!load_from_skin(properties, u"TaskListElement"))
        pelkor::throw_node_not_found_in_skin(u"TaskListElement");
    for (std::size_t i = 0; i < node_count; ++i) {
        const std::u16string frame_name = u"button" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        gui::bind_child(frames[i], *this, frame_name);
        bind_button(task_buttons[i], *frames[i], u"tasknodebtn", this);
        gui::bind_child(holders[i], *task_buttons[i], u"ptr");
        gui::bind_child(icons[i], *holders[i], u"iconnode");
        gui::bind_child(titles[i], *task_buttons[i], u"text");
        bind_button(stop_buttons[i], *frames[i], u"stop", this);
        gui::bind_child(wait_indicators[i], *holders[i], u"iphoneWait");
        wait_indicators[i]->set_visible(false);
    }
}

void TaskListElement::show_waiting(int node)
{
    const auto i = static_cast<std::size_t>(node);
    waiting_flags[i] = true;
    wait_indicators[i]->set_visible(true);
    icons[i]->set_visible(false);
}

void TaskListElement::update(gui::VListElement& list, gui::RowPlacement flag)
{
    ItemElement::update(list, flag);
    const int k = nodes_per_page;
    const int c = task_count;
    const int pages = FormTask::page_count(c, k);
    const int used = index == pages - 1 && c % k != 0 ? c % k : k;
    const auto& tasks = form.tasks().tasks();
    for (int node = 0; node < node_count; ++node) {
        const auto i = static_cast<std::size_t>(node);
        if (node < used) {
            const int t = index * k + node;
            if (t >= c || t >= static_cast<int>(tasks.size()))
                continue;
            const auto& task = tasks[static_cast<std::size_t>(t)];
            icons[i]->set_hicon(task.icon, TakeDesignSize::no);
            titles[i]->set_text(task.title);
            for (platform::HWND window : form.waiting_windows())
                if (window == task.window)
                    show_waiting(node);
        } else if (node < k) {
            task_buttons[i]->set_enabled(false);
            holders[i]->set_visible(false);
            stop_buttons[i]->set_visible(false);
        } else {
            frames[i]->set_visible(false);
        }
    }
}

void TaskListElement::on_click(gui::ButtonElement& tapped, const gui::ButtonEvent&)
{
    for (int node = 0; node < node_count; ++node) {
        const auto i = static_cast<std::size_t>(node);
        if (&tapped != task_buttons[i] && &tapped != stop_buttons[i])
            continue;
        const int t = index * nodes_per_page + node;
        if (node >= nodes_per_page || t < 0 || t >= task_count)
            return;
        if (&tapped == task_buttons[i]) {
            if (form.tasks().activate(static_cast<std::size_t>(t)))
                form.close_form();
        } else {
            on_stop(node, static_cast<std::size_t>(t));
        }
        return;
    }
}

// The first stop tap asks the task to close and marks the node as waiting. A further tap, with the
// flag already set, goes on to end_task().
void TaskListElement::on_stop(int node, std::size_t task)
{
    if (!form.tasks().close_task(task))
        return;
    // Read before end_task(), so the search below does not depend on what that call leaves in the
    // list.
    const platform::HWND window = form.tasks().tasks()[task].window;
    if (!waiting_flags[static_cast<std::size_t>(node)]) {
        form.waiting_windows().push_back(window);
        show_waiting(node);
        return;
    }
    if (!form.tasks().end_task(task)) {
        auto& waiting = form.waiting_windows();
        if (auto found = std::find(waiting.begin(), waiting.end(), window); found != waiting.end())
            waiting.erase(found);
    }
    // The form re-pages on its next frame: re-paging now would delete this page while its own
    // click is still running.
    device::Notification notification;
    notification.flags[device::notify::running_programs_changed] = 1;
    if (auto* centre = device::NotificationCenter::instance())
        centre->post(notification);
}

} // namespace home
