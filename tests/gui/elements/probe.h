#pragma once

// An element that records what reaches it and answers as told.

#include "gui/elements/element.h"

#include <vector>

namespace test {

class Probe : public gui::Element {
public:
    // Sits at the position with the size once its parent is placed.
    Probe(gui::Pair position, gui::Pair size)
    {
        set_anchor_x(gui::Anchor::min_side_no_size);
        set_anchor_y(gui::Anchor::min_side_no_size);
        set_border_min(position);
        set_design_size(size);
    }

    bool mouse_button(const gui::PointerEvent& event) override
    {
        buttons.push_back(event);
        return takes_pointer;
    }
    bool mouse_move(const gui::PointerEvent& event) override
    {
        moves.push_back(event);
        return true;
    }
    bool on_key(const gui::KeyEvent& event) override
    {
        keys.push_back(event.key_code);
        return takes_keys;
    }
    void on_visibility_changed(bool shown) override
    {
        visibility_calls.push_back(shown);
        Element::on_visibility_changed(shown);
    }
    void on_child_visibility_changed() override { ++child_visibility_calls; }
    void paint(gui::RenderTarget& target, gui::Pair offset) override
    {
        ++paints;
        Element::paint(target, offset);
    }

    bool takes_pointer = true;
    bool takes_keys = false;
    std::vector<gui::PointerEvent> buttons;
    std::vector<gui::PointerEvent> moves;
    std::vector<int> keys;
    std::vector<bool> visibility_calls;
    int child_visibility_calls = 0;
    int paints = 0;
};

inline gui::PointerEvent press(int x, int y)
{
    return {x, y, 0, 0, 1, 0};
}

inline gui::PointerEvent release(int x, int y)
{
    return {x, y, 0, 0, 0, 0};
}

// Places a root at (0,0) with the size, which lays out the whole tree.
inline void place(gui::Element& root, gui::Pair size)
{
    root.place_x(0, size.x);
    root.place_y(0, size.y);
}

template<typename T> T& add(gui::Element& parent, std::unique_ptr<T> child)
{
    T& ref = *child;
    parent.insert_child(std::move(child), parent.child_count());
    return ref;
}

} // namespace test
