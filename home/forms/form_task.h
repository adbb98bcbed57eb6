#pragma once

// The running-program switcher: pages of up to six programs, as many as fit across the screen.
// A tap on a program brings it to the front; its stop button asks it to close and marks it
// as waiting until its window is gone, and a second stop ends it.

#include "device/notification_listener.h"
#include "device/tasks/task_list.h"
#include "home/forms/form.h"
#include "platform/types.h"

#include <vector>

namespace home {

class FormTask final : public Form, public device::NotificationListener {
public:
    static constexpr int max_nodes_per_page = 6;

    explicit FormTask(gui::PropertiesImpl& properties);

    void show(gui::Pair origin);
    // Enumerates the programs again and re-pages the list.
    void relayout();
    void on_resolution_changed();

    void reload_skin(gui::PropertiesImpl& properties) override;
    void life_cycle(double dt) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement& list, int index) override;

    // Asked by a page whose own click must not see it deleted: the next frame re-pages.
    void request_relayout() { relayout_pending = true; }
    void close_form();

    device::TaskList& tasks() { return task_list; }
    std::vector<platform::HWND>& waiting_windows() { return waiting; }
    int nodes_per_page() const { return nodes; }
    bool is_shown() const { return shown; }
    gui::VListElement* list() const { return listTasks; }

    // How many task nodes fit across a screen of that width: at least one, at most six.
    static int nodes_for_width(int screen_width, int scale_shift);
    static int page_count(int task_count, int nodes_per_page);

private:
    gui::VListElement* listTasks = nullptr;
    gui::ButtonElement* btnBack = nullptr;
    bool shown = false;
    std::vector<platform::HWND> waiting;
    int nodes = 1;
    device::TaskList task_list;
    gui::Element* border = nullptr;
    bool relayout_pending = false;
};

} // namespace home
