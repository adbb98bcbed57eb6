#pragma once

// Who holds the native edit control. Elements sit below the application, so the edit element
// reaches the holder through this interface; the application puts itself in place for its
// lifetime. Without a holder an edit never takes the focus.

namespace gui {

class EditElement;

class EditFocus {
public:
    virtual ~EditFocus() = default;

    // The element that owns the native control, or null.
    virtual EditElement* focused_edit() const = 0;
    // Opens the control for an element, refreshes it for the one that has it, or closes it.
    virtual void set_edit_focus(EditElement* element) = 0;

    // The process's holder, or null.
    static EditFocus* current();
    static void set_current(EditFocus* holder);
};

} // namespace gui
