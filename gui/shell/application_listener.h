#pragma once

// What the owner of the application (the program's starter) is told about window events and
// changes of the form stack.

#include "gui/elements/events.h"

#include <string>

namespace gui {

class Element;

class ApplicationListener {
public:
    // A word handed over by another instance; by default the window comes to the front.
    virtual void on_other_instance_started(const std::u16string& word);
    // Asked on WM_CLOSE; true lets the window be destroyed.
    virtual bool on_close() { return true; }
    virtual void on_form_pushed(Element&) { }
    virtual void on_form_removed(Element&) { }
    virtual void on_resolution_changed() { }
    virtual void on_help() { }
    virtual void on_deactivated() { }
    virtual void on_activated() { }
    // Offered key presses and releases before the top form; true consumes them.
    virtual bool on_key(const KeyEvent&) { return false; }
    virtual ~ApplicationListener() = default;
};

} // namespace gui
