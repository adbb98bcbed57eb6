#include "home/forms/form_task.h"

#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "home/forms/task_list_element.h"
#include "platform/state/system_metrics.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>

namespace home {

namespace {

// A task node takes 58 pixels of the design; the screen keeps 40 for the list's margins and
// each page 8 for its own.
constexpr int screen_margin = 40;
constexpr int page_margin = 8;
constexpr int node_width = 58;

} // namespace

FormTask::FormTask(gui::PropertiesImpl& properties)
    : Form(properties)
{
    set_steps_every_frame(true);
    foundation::Stopwatch watch;
    reload_skin(properties);
    foundation::get_log() << "load FormTask " << watch.lap() << "\n";
}

void FormTask::reload_skin(gui::PropertiesImpl& properties)
{
    load_form(properties, u"FormTask");
    bind_button(btnBack, u"btnBack");
    bind_list(listTasks, u"listTasks");
    bind(border, u"border");
}

// The screen margin is taken off in screen pixels, the page margin after scaling down. A width of
// 480 with shift 1 gives 440 / 2 - 8 = 212, and 212 / 58 leaves 3 nodes; 800 with shift 0 gives
// 12, cut to 6.
int FormTask::nodes_for_width(int screen_width, int scale_shift)
{
    const int fit = ((screen_width - screen_margin) / (1 << scale_shift) - page_margin) / node_width;
    // With no room for a column the list still shows one program a page.
    return std::clamp(fit, 1, max_nodes_per_page);
}

int FormTask::page_count(int task_count, int nodes_per_page)
{
    if (task_count <= 0 || nodes_per_page <= 0)
        return 0;
    // Rounds up, so a partly filled page counts: 7 tasks at 3 a page make 3 pages.
    return (task_count + nodes_per_page - 1) / nodes_per_page;
}

void FormTask::relayout()
{
    relayout_pending = false;
    task_list.refresh();
    task_list.sort();
    // Must be set before the reset, as create_item hands this number to each page.
    nodes = nodes_for_width(platform::GetSystemMetrics(platform::SM_CXSCREEN), skin().scale_shift());
    listTasks->reset(page_count(static_cast<int>(task_list.tasks().size()), nodes));
}

void FormTask::show(gui::Pair origin)
{
    shown = true;
    waiting.clear();
    relayout();
    push_from(origin);
}

void FormTask::close_form()
{
    close();
    shown = false;
}

void FormTask::on_resolution_changed()
{
    update_orientation();
    foundation::get_log() << "task resolution\n";
    if (shown)
        relayout();
}

void FormTask::life_cycle(double dt)
{
    Form::life_cycle(dt);
    // A pending relayout takes the whole frame; closed windows are looked for in the next one.
    if (relayout_pending) {
        relayout();
        return;
    }
    // At most one closed program leaves the list a frame.
    auto gone = std::find_if(
        waiting.begin(), waiting.end(), [](platform::HWND window) { return !platform::IsWindow(window); });
    if (gone != waiting.end()) {
        waiting.erase(gone);
        relayout();
    }
}

void FormTask::on_notification(const device::Notification& notification)
{
    if (notification.flags[device::notify::running_programs_changed] && shown)
        request_relayout();
    if (notification.flags[device::notify::close_forms])
        close_form();
    // After a close in the same notification shown is false, so only the orientation is updated.
    if (notification.flags[device::notify::resolution_changed])
        on_resolution_changed();
}

void FormTask::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == btnBack)
        close_form();
}

void FormTask::create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int)
{
    out = std::make_unique<TaskListElement>(skin(), nodes, *this);
}

} // namespace home
