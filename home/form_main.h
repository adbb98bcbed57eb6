#pragma once

// The home screen: the paged icon grid with its home icons, the lock panel and the top bar,
// the one-time drag hint and the home menus. It stays at the bottom of the form stack, keeps
// the pages file and two registry options, and turns the notifications of icons and forms
// into actions.

#include "device/applet.h"
#include "device/notification_listener.h"
#include "foundation/timer.h"
#include "gui/elements/listeners.h"
#include "gui/elements/skin_element.h"
#include "gui/shell/popup_menu.h"
#include "gui/skin/properties.h"
#include "home/forms/form_calendar.h"
#include "home/forms/form_contact.h"
#include "home/forms/form_contacts_list.h"
#include "home/forms/form_finder.h"
#include "home/forms/form_list.h"
#include "home/forms/form_splash.h"
#include "home/forms/form_task.h"
#include "home/pages_file.h"
#include "home/skin_reload_form.h"

#include <memory>
#include <string>

namespace gui {
class ButtonElement;
class MultiNodeElement;
class ProgressElement;
class TextElement;
} // namespace gui

namespace home {

class IconPage;

class FormMain final : public gui::SkinListener,
                       public gui::SkinElement,
                       public device::NotificationListener,
                       public foundation::TimerCallback,
                       public gui::ButtonListener,
                       public gui::MenuListener,
                       public gui::MultiNodeListener {
public:
    static constexpr double refresh_seconds = 5.0;
    // How far the knob springs back toward its rest each frame, in design units.
    static constexpr int knob_return_step = 10;

    explicit FormMain(gui::Properties& properties);
    ~FormMain() override;

    void reload_skin(gui::PropertiesImpl& properties) override;
    void update_grid();
    void life_cycle(double dt) override;
    bool on_key(const gui::KeyEvent& event) override;
    void on_timer(foundation::Timer& timer) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void on_drag(gui::ButtonElement& button, gui::DragEvent& event) override;
    void on_child_clicked(gui::MultiNodeElement& multinode, const gui::ButtonEvent& event) override;
    void on_current_changed(gui::MultiNodeElement&, std::uint8_t) override { }
    void on_menu(gui::PopupMenu& menu, const std::u16string& name, const std::u16string& caption,
        std::vector<gui::MenuItem>& items) override;

    void show_drag_hint(bool show);
    void show_gesture_help(bool show);
    void open_help();
    bool load_pages();
    bool save_pages();
    void set_lock_status(bool lock);
    void update_top_bar();

    bool on_form_stack() const;
    IconPage* grid() const { return icon_grid; }
    gui::PopupMenu& popup_menu() { return *menu; }
    FormSplash& gesture_help() { return splash_form; }
    FormFinder& finder() { return finder_form; }
    FormList& chooser() { return list_form; }
    FormTask& switcher() { return task_form; }
    FormContactsList& contacts_list() { return contacts_form; }
    FormContact& contact_card() { return contact_form; }
    FormCalendar& agenda() { return calendar_form; }
    gui::Element* lock_panel() const { return lock_panel_node; }
    gui::ButtonElement* slider() const { return slider_knob; }
    int knob_x() const { return knob_at; }
    int knob_rest_x() const { return knob_rest; }
    bool lock_option() const { return lock_on; }
    const PagesFile& pages() const { return pages_file; }

    // The path of the help document for a "Help_link" text, or empty when the text is not a
    // plain file name: the link must not reach outside the install folder.
    static std::u16string help_path(const std::u16string& link);

private:
    void clear_bound();
    void bind_nodes();
    void fill_default_pages();
    void add_fixed_icons();
    void insert_at_current_page(std::unique_ptr<HomeIcon> icon);
    void append_default(std::unique_ptr<HomeIcon> icon);
    // The icon of an applet, or null when the kind makes none or the skin cannot show it.
    std::unique_ptr<HomeIcon> make_icon(const device::Applet& applet);
    // The start-menu programs or settings applets chosen by name, and the contacts chosen.
    void add_applets_from(const device::Notification& notification);
    void add_contacts_from(const device::Notification& notification);
    void send_queue_code(int code);
    void update_lock_status();
    void return_knob();
    void move_knob_to(int x);
    void close_popups();
    void open_menu(const std::u16string& name, gui::Pair from);
    void choose_profile(int profile);
    // The chooser of the start-menu programs, or of the settings applets.
    void open_chooser(bool programs);
    void open_contacts_list();
    // The card of a contact the Device knows, zoomed out of the point; nothing for another id.
    void open_contact_card(int id, gui::Pair from);

    gui::Properties& choice;
    // What each frame's step reads, together.
    IconPage* icon_grid = nullptr;
    gui::Element* lock_panel_node = nullptr;
    gui::ButtonElement* slider_knob = nullptr;
    int knob_at = 0;
    int knob_rest = 0;
    bool first_drag = false;
    // The forms the home screen opens over itself, in the order they are made.
    FormList list_form;
    FormTask task_form;
    FormContactsList contacts_form;
    FormContact contact_form;
    FormSplash splash_form;
    FormCalendar calendar_form;
    FormFinder finder_form;
    std::unique_ptr<gui::PopupMenu> menu;
    SkinReloadForm skin_reload_form;
    foundation::Timer refresh_timer {*this};
    PagesFile pages_file {u"%app_path%/pages.db"};

    gui::Element* top_buttons = nullptr;
    gui::ButtonElement* battery_button = nullptr;
    gui::ProgressElement* battery_normal = nullptr;
    gui::ProgressElement* battery_pressed = nullptr;
    gui::MultiNodeElement* profiles = nullptr;
    gui::ButtonElement* time_button = nullptr;
    gui::ButtonElement* operator_button = nullptr;
    gui::ProgressElement* signal_normal = nullptr;
    gui::ProgressElement* signal_pressed = nullptr;
    gui::Element* network_indicator = nullptr;
    gui::Element* bluetooth_indicator = nullptr;
    gui::TextElement* lock_time = nullptr;
    gui::TextElement* lock_date = nullptr;
    gui::TextElement* slider_text = nullptr;
    gui::Element* drag_panel = nullptr;
    gui::ButtonElement* drag_close = nullptr;
    gui::TextElement* drag_text = nullptr;

    // Set once the pages are loaded into the bound grid; only such a grid is saved.
    bool grid_ready = false;
    bool lock_on = true;
    bool has_plus = false;
    bool has_task = false;
    // The knob's left border as the skin places it.
    int slider_rest = 0;
    int sound_profile = 0;
};

} // namespace home
