#pragma once

// The base of the home icons that show a piece of the phone's state: they read it when they
// are made and again on every refresh notification, and act when their own button is clicked.

#include "device/notification_listener.h"
#include "gui/elements/listeners.h"
#include "home/icons/home_icon.h"

#include <string>
#include <string_view>

namespace gui {
class PropertiesImpl;
}

namespace home {

class StateIcon : public HomeIcon, public device::NotificationListener, public gui::ButtonListener {
public:
    bool save(foundation::Writer& writer, int page) override;
    void show_delete_mark(bool shown) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;

    gui::ButtonElement* button() const { return pressable; }
    gui::TextElement* label() const { return caption; }
    gui::Element* delete_mark() const { return mark; }

protected:
    // Loads the node and binds its button; the kind binds the rest in its own order.
    StateIcon(const gui::PropertiesImpl& skin, std::u16string_view key, std::u16string_view node);

    void bind_label();
    void bind_delete_mark();
    // The label's visibility and text; the delete mark starts hidden.
    void show_label(bool shown, const std::u16string& text);
    // The pages file's parameter of the kind; most kinds keep none.
    void set_parameter(std::u16string value) { parameter = std::move(value); }

    // Reads the state again; the element setters repaint only what changed.
    virtual void refresh() = 0;
    virtual void clicked() { }
    // Opens the control-panel applet that the Device associates with the kind; nothing when
    // there is none.
    void open_settings() const;

private:
    std::u16string key;
    std::u16string parameter;
    gui::ButtonElement* pressable = nullptr;
    gui::TextElement* caption = nullptr;
    gui::Element* mark = nullptr;
};

// Stops the home screen's drawing until the next input, so that the program started gets the
// screen, then starts the program; false when it could not be started.
bool launch(const std::u16string& program, const std::u16string& parameters);

} // namespace home
