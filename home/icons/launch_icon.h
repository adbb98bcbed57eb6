#pragma once

// The base of the home icons that start something when tapped: a start-menu link or program,
// a settings applet, a file, a contact card and the phone's own programs. Each keeps a copy of
// the applet it stands for and saves its key with one parameter of that applet.

#include "device/applet.h"
#include "gui/elements/listeners.h"
#include "home/icons/home_icon.h"
#include "platform/types.h"

#include <string>
#include <string_view>

namespace gui {
class PropertiesImpl;
}

namespace home {

class LaunchIcon : public HomeIcon, public gui::ButtonListener {
public:
    bool save(foundation::Writer& writer, int page) override;
    void show_delete_mark(bool shown) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;

    gui::ButtonElement* button() const { return pressable; }
    gui::TextElement* label() const { return caption; }
    gui::Element* delete_mark() const { return mark; }
    const device::Applet& applet() const { return item; }

protected:
    // Loads the node and binds its button; the kind binds the rest in its own order.
    LaunchIcon(const gui::PropertiesImpl& skin, std::u16string_view node, device::Applet applet);

    void bind_label();
    void bind_delete_mark();
    // The label's visibility; the delete mark starts hidden.
    void show_label(bool shown);
    // The label shows the link's file title in the language, or the title itself.
    void show_link_title(const gui::PropertiesImpl& skin, bool shown);

    virtual void clicked() = 0;
    // The key and the parameter of the pages file's record.
    virtual std::u16string saved_key() const { return item.kind; }
    virtual std::u16string saved_parameter() const { return item.link_path; }

    device::Applet item;

private:
    gui::ButtonElement* pressable = nullptr;
    gui::TextElement* caption = nullptr;
    gui::Element* mark = nullptr;
};

// A parameter read back from the pages file reaches a program only as one plain word: a
// blank, a quote or a control character could make a command line of it.
bool is_single_argument(const std::u16string& text);

// The program's default icon, shown for what has no icon of its own or failed to start; it
// belongs to the Device.
platform::HICON default_icon();

} // namespace home
