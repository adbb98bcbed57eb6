/*
 * Declares the list item for one switcher page, which keeps its skin nodes in parallel arrays: the
 * same index in each array belongs to the same task node. The list drives it through update(), and
 * its own buttons report to it through on_click().
 */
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

    void update(gui::VListElement& list, int flag) override;
    void on_click(gui::ButtonElement& tapped, const gui::ButtonEvent& event) override;

    // Uses at(), so a node outside the page size throws std::out_of_range; the accessors below
    // index their arrays unchecked.
    bool waiting_flag(int node) const { return waiting_flags.at(static_cast<std::size_t>(node)); }
    gui::ButtonElement* task_button(int node) const { return tasknodebtn[static_cast<std::size_t>(node)]; }
    gui::ButtonElement* stop_button(int node) const { return stop[static_cast<std::size_t>(node)]; }
    gui::Element* wait_indicator(int node) const { return iphoneWait[static_cast<std::size_t>(node)]; }
    IconElement* icon_node(int node) const { return iconnode[static_cast<std::size_t>(node)]; }
    gui::Element* node_frame(int node) const { return button[static_cast<std::size_t>(node)]; }
    gui::Element* holder(int node) const { return ptr[static_cast<std::size_t>(node)]; }
    gui::TextElement* title(int node) const { return text[static_cast<std::size_t>(node)]; }

private:
    void show_waiting(int node);
    void on_stop(int node, std::size_t task);

    // Null only until the constructor binds them.
    std::array<gui::Element*, node_count> button {};
    std::array<gui::ButtonElement*, node_count> tasknodebtn {};
    std::array<gui::Element*, node_count> ptr {};
    std::array<IconElement*, node_count> iconnode {};
    std::array<gui::TextElement*, node_count> text {};
    std::array<gui::ButtonElement*, node_count> stop {};
    std::array<gui::Element*, node_count> iphoneWait {};
    // Held by reference, so the form must outlive the page.
    FormTask& form;
    int task_count = 0;
    int nodes_per_page = 1;
    // One flag per node of the page, which can be fewer than node_count.
    std::vector<bool> waiting_flags;
};

} // namespace home
