#pragma once

// The small interfaces through which elements report to their owners. ListenerBase is a
// virtual base, so an owner implementing several of them has one, and an element's listener
// points at it. None of them joins a list.

#include <cstdint>
#include <memory>

namespace gui {

class Element;
class ButtonElement;
class MultiNodeElement;
class EditElement;
class VListElement;
class AlphabetRuler;
struct RulerLetter;

struct ButtonEvent {
    int x = 0;
    int y = 0;
    // For on_press: 1 when the press was cancelled or the button is disabled. 1 for on_click.
    std::uint8_t flag = 0;
};

struct DragEvent {
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    // The part of the movement the listener did not use; the button counts it again.
    int keep_x = 0;
    int keep_y = 0;
};

class ListenerBase {
public:
    virtual void on_place_x(Element& element, int width);
    virtual void on_place_y(Element& element, int height);
    virtual ~ListenerBase() = default;
};

class ButtonListener : public virtual ListenerBase {
public:
    virtual void on_click(ButtonElement& button, const ButtonEvent& event) = 0;
    virtual void on_press(ButtonElement& button, const ButtonEvent& event);
    virtual void on_drag(ButtonElement& button, DragEvent& event);
};

class MultiNodeListener : public virtual ListenerBase {
public:
    // Steps to the next child by default; defined beside MultiNodeElement, which it steps.
    virtual void on_child_clicked(MultiNodeElement& multinode, const ButtonEvent& event);
    // 1 for a change by the user, 0 for a step of the movie timer.
    virtual void on_current_changed(MultiNodeElement& multinode, std::uint8_t flag) = 0;
    virtual void on_child_pressed(MultiNodeElement& multinode, const ButtonEvent& event);
};

class EditListener : public virtual ListenerBase {
public:
    virtual void on_edit_changed(EditElement& edit) = 0;
};

class VListAdapter {
public:
    virtual ~VListAdapter() = default;
    virtual void on_item_activated(VListElement& list, int index);
    virtual void create_item(std::unique_ptr<Element>& out, VListElement& list, int index);
};

class RulerCallback {
public:
    virtual void on_letter(AlphabetRuler& ruler, const RulerLetter& letter) = 0;
    virtual ~RulerCallback() = default;
};

} // namespace gui
