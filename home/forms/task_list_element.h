#pragma once

// One page of the running-program switcher: up to six task nodes, each with the program's
// icon and title, a stop button and a wait indicator.

#include "gui/elements/button_element.h"
#include "gui/elements/listeners.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "home/icon_element.h"

#include <array>
#include <vector>

namespace home {

class FormTask;

class TaskListElement final : public gui::ItemElement, public virtual gui::ButtonListener {
public:
    // Number of slots bound from the skin; a page may use fewer, as set by nodes_per_page.
    static constexpr int node_count = 6;

    TaskListElement(const gui::PropertiesImpl& properties, int nodes_per_page, FormTask& form);

    void update(gui::VListElement& list, gui::RowPlacement flag) override;
    void on_click(gui::ButtonElement& tapped, const gui::ButtonEvent& event) override;

    bool waiting_flag(int node) const { return waiting_flags.at(static_cast<std::size_t>(node)); }
    gui::ButtonElement* task_button(int node) const { return task_buttons[static_cast<std::size_t>(node)]; }
    gui::ButtonElement* stop_button(int node) const { return stop_buttons[static_cast<std::size_t>(node)]; }
    gui::Element* wait_indicator(int node) const { return wait_indicators[static_cast<std::size_t>(node)]; }
    IconElement* icon_node(int node) const { return icons[static_cast<std::size_t>(node)]; }
    gui::Element* node_frame(int node) const { return frames[static_cast<std::size_t>(node)]; }
    gui::Element* holder(int node) const { return holders[static_cast<std::size_t>(node)]; }
    gui::TextElement* title(int node) const { return titles[static_cast<std::size_t>(node)]; }

private:
    void show_waiting(int node);
    void on_stop(int node, std::size_t task);

    // The children of each node, by their skin names: "button"+i, "tasknodebtn", "ptr",
    // "iconnode", "text", "stop" and "iphoneWait".
    std::array<gui::Element*, node_count> frames {};
    std::array<gui::ButtonElement*, node_count> task_buttons {};
    std::array<gui::Element*, node_count> holders {};
    std::array<IconElement*, node_count> icons {};
    std::array<gui::TextElement*, node_count> titles {};
    std::array<gui::ButtonElement*, node_count> stop_buttons {};
    std::array<gui::Element*, node_count> wait_indicators {};
    // Held by reference, so the form must outlive the page.
    FormTask& form;
    int task_count = 0;
    int nodes_per_page = 1;
    // One flag per node of the page, which can be fewer than node_count.
    std::vector<bool> waiting_flags;
};

} // namespace home
