/*
 * Runs the home screen: it binds the skin's elements by name, fills a grid of icon pages from the
 * saved pages file, and answers device notifications with menus, forms and new icons. Construction
 * and skin changes both go through reload_skin, which saves the old grid, drops the old pointers,
 * binds the new tree, sizes the grid and then loads the pages, in that order. The flag grid_ready
 * is set at the end of that sequence and gates saving, so a half-built grid does not reach the
 * file. Periodic refreshes are posted to the notification centre and come back through
 * on_notification, which updates the top bar.
 */
#include "home/form_main.h"

#include "device/device.h"
#include "foundation/date_time.h"
#include "foundation/display_metrics.h"
#include "foundation/launching.h"
#include "foundation/log.h"
#include "foundation/msg_queue_writer.h"
#include "foundation/queue_codes.h"
#include "foundation/registry.h"
#include "foundation/stopwatch.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/text_element.h"
#include "gui/graphics/transition.h"
#include "gui/shell/application.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/pelkor.h"
#include "home/icon_page.h"
#include "home/icons/create_icon.h"

#include <algorithm>
#include <cstdio>

namespace home {

namespace {

// Goes into the registry key that holds the options below, so changing it would leave the stored
// "First" and "Lock" values behind.
constexpr const char16_t* program_name = u"Corvane";

// The kinds of the default pages, in their order on the first page.
constexpr const char16_t* default_kinds[] = {
    u"plus", u"phone", u"sms", u"task", u"email", u"battery", u"profile", u"clock", u"memory", u"operator"};

// Design units per grid cell, across and down.
constexpr int cell_width = 60;
constexpr int cell_height = 72;

enum class Shown { no, yes };

// Sends a notification with a single flag set and the other fields at their defaults. Without a
// notification centre the request is dropped.
void post(std::size_t flag)
{
    device::NotificationCenter* centre = device::NotificationCenter::instance();
    if (centre == nullptr)
        return;
    device::Notification notification;
    notification.flags[flag] = 1;
    centre->post(notification);
}

gui::Application* application()
{
    return gui::Application::instance();
}

std::u16string options_key()
{
    return gui::choice_key(program_name);
}

// The keys that on_key handles itself instead of passing them to SkinElement.
bool is_grid_key(gui::key::Code code)
{
    return code == gui::key::left || code == gui::key::right || code == gui::key::up || code == gui::key::down
        || code == gui::key::enter;
}

// Accepts null, because the bound pointers are null between clear_bound and a successful
// bind_nodes.
void show(gui::Element* element, bool shown)
{
    if (element != nullptr)
        element->set_visible(shown);
}

} // namespace

// The forms receive the same properties as this one. The body loads the skin first and reads the
// stored options afterwards, so the options apply to a form that is already bound.
FormMain::FormMain(gui::Properties& properties)
    : SkinListener(properties)
    , choice(properties)
    , list_form(properties)
    , task_form(properties)
    , contacts_form(properties)
    , contact_form(properties)
    , splash_form(properties)
    , calendar_form(properties)
    , finder_form(properties)
    , skin_reload_form(properties, program_name)
{
    set_steps_every_frame(true);
    menu = std::make_unique<gui::PopupMenu>(properties, this, u"Menu", u"MenuElement");
    foundation::Stopwatch stopwatch;
    // Throws when the skin has no "FormMain" node. Construction then fails and the destructor does
    // not run, so nothing is saved from a form that was not built.
    reload_skin(properties);
    // Shared by both reads below. Each member is assigned only when its read succeeds, so a
    // missing registry value leaves the member's initial setting in place.
    int value = 0;
    if (foundation::reg_read_dword(options_key(), u"First", value))
        first_drag = value != 0;
    if (foundation::reg_read_dword(options_key(), u"Lock", value))
        lock_on = value != 0;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%f", stopwatch.elapsed());
    foundation::get_log() << "load FormMain fill page " << seconds << "\n";
    // Asks for a first update of the top bar; later ones come from the timer started next.
    post(device::notify::refresh_state);
    refresh_timer.start(refresh_seconds);
}

FormMain::~FormMain()
{
    // Comes first, while the grid and its icons still exist.
    save_pages();
    foundation::reg_write_dword(options_key(), u"Lock", lock_on ? 1 : 0);
    // The form stack must not keep a form that is going.
    if (gui::Application* app = application())
        app->remove_form(*this, gui::Animate::no);
}

// Resets the same pointers that bind_nodes fills, so a pointer added there belongs here as well.
// Methods that can run without a grid test icon_grid for null.
void FormMain::clear_bound()
{
    // Pointers into the tree about to be replaced must not outlive it, should binding fail.
    icon_grid = nullptr;
    top_buttons = nullptr;
    battery_button = nullptr;
    battery_normal = nullptr;
    battery_pressed = nullptr;
    profiles = nullptr;
    time_button = nullptr;
    operator_button = nullptr;
    signal_normal = nullptr;
    signal_pressed = nullptr;
    network_indicator = nullptr;
    bluetooth_indicator = nullptr;
    lock_panel_node = nullptr;
    lock_time = nullptr;
    lock_date = nullptr;
    slider_knob = nullptr;
    slider_text = nullptr;
    drag_panel = nullptr;
    drag_close = nullptr;
    drag_text = nullptr;
}

// Parents are bound before their children, because each parent is dereferenced at once to look up
// what lies beneath it: top_buttons before the battery button, and that before its two pictures.
void FormMain::bind_nodes()
{
    gui::bind_child(icon_grid, *this, u"page");
    gui::bind_child(top_buttons, *this, u"top_buttons");
    gui::bind_child(battery_button, *top_buttons, u"btnBattery", this);
    battery_button->bind_listener(this);
    gui::bind_child(battery_normal, *battery_button, u"battery_normal", this);
    gui::bind_child(battery_pressed, *battery_button, u"battery_pressed", this);
    gui::bind_child(profiles, *top_buttons, u"chkProfiles", this);
    profiles->bind_listener(this);
    gui::bind_child(time_button, *top_buttons, u"btnTime", this);
    time_button->bind_listener(this);
    gui::bind_child(operator_button, *top_buttons, u"btnOperator", this);
    operator_button->bind_listener(this);
    gui::bind_child(signal_normal, *top_buttons, u"signal_strength_normal", this);
    gui::bind_child(signal_pressed, *top_buttons, u"signal_strength_pressed", this);
    gui::bind_child(lock_panel_node, *this, u"lockpanel");
    gui::bind_child(lock_time, *lock_panel_node, u"time");
    gui::bind_child(lock_date, *lock_panel_node, u"monthyear");
    gui::bind_child(slider_knob, *lock_panel_node, u"slider", this);
    slider_knob->bind_listener(this);
    gui::bind_child(slider_text, *lock_panel_node, u"text");
    gui::bind_child(network_indicator, *this, u"nodeWiFi");
    gui::bind_child(bluetooth_indicator, *this, u"nodeBluetooth");
    gui::bind_child(drag_panel, *this, u"dragpanel");
    gui::bind_child(drag_close, *drag_panel, u"btnBack", this);
    drag_close->bind_listener(this);
    gui::bind_child(drag_text, *drag_panel, u"dragtext");
}

void FormMain::reload_skin(gui::PropertiesImpl& properties)
{
    // The grid about to be replaced holds the user's latest moves. The first load has no grid
    // yet, and a grid whose pages never loaded (a skin that failed to bind) holds nothing: neither
    // may be written over the file.
    if (grid_ready)
        save_pages();
    // Cleared before the pointers are. If a step below throws, the flag stays false and save_pages
    // refuses to write until a later reload reaches the end.
    grid_ready = false;
    clear_bound();
    // Both flags describe the icons of the grid being replaced. load_pages sets them again from
    // what it creates, and add_fixed_icons supplies whichever is still missing.
    has_plus = false;
    has_task = false;
    if (!load_from_skin(properties, u"FormMain"))
        pelkor::throw_node_not_found_in_skin(u"FormMain");
    bind_nodes();
    slider_text->set_text(properties.translate(u"SLIDE_TO_UNLOCK"));
    lock_panel_node->set_visible(false);
    top_buttons->set_visible(false);
    battery_button->set_enabled(false);
    time_button->set_enabled(false);
    operator_button->set_enabled(false);
    profiles->set_enabled(false);
    // The resting place is read from the newly bound knob, since another skin may put it
    // elsewhere. The knob's current position starts from there too.
    slider_rest = slider_knob->border_min().x;
    knob_rest = slider_rest;
    knob_at = knob_rest;
    drag_text->set_text(properties.translate(u"FIRST_DRAG_TEXT"));
    drag_panel->set_visible(false);
    // The grid must know its columns, rows and page capacity before load_pages puts icons into it.
    update_grid();
    if (device::Device* phone = device::Device::instance())
        phone->fill_contacts();
    load_pages();
    // Must follow load_pages, which finds out whether the plus and task icons are already there;
    // run earlier, it would add second copies.
    add_fixed_icons();
    grid_ready = true;
    // The language table picks the order of contact names: "LAST" gives 1, and other values, or no
    // entry at all, give 0.
    if (device::Device* phone = device::Device::instance())
        phone->set_name_order(properties.translate_or(u"SORTING_NAME", u"FIRST") == u"LAST" ? 1 : 0);
}

// Called on each skin load and again when the resolution changes. It leaves the grid as it was
// when the reported orientation is outside 0 to 3.
void FormMain::update_grid()
{
    if (icon_grid == nullptr)
        return;
    const foundation::DisplayMetrics metrics = foundation::get_display_metrics();
    if (metrics.orientation < 0 || metrics.orientation > 3)
        return;
    // Cells are measured in design units, so the pixels are shifted down first. With a shift of 1,
    // a 480 by 800 screen is 240 by 400 units: 4 columns by 5 rows make 20 cells. Turned, it has 6
    // columns by 3 rows, or 18, so a page holds 18 icons in either orientation.
    const int shift = choice.scale_shift();
    const int w = metrics.width >> shift;
    const int h = metrics.height >> shift;
    const int columns = w / cell_width;
    const int rows = h / cell_height;
    // The same count in both orientations: the smaller of this grid and the turned one.
    const int per_page = std::min(columns * rows, (h / cell_width) * (w / cell_height));
    icon_grid->set_grid(columns, rows, per_page);
}

// Returns false when the file is unreadable, and in that case neither fills in the default pages
// nor writes to the file.
bool FormMain::load_pages()
{
    IconPage& target = *icon_grid;
    // Handed to the pages file to turn saved records into icons. The flags are set only for an
    // icon that was really created, so a plus or task record that yields none is made up for by
    // add_fixed_icons.
    const auto make = [this](const PageRecord& record) -> std::unique_ptr<HomeIcon> {
        // The saved parameter is the link path of the kinds that keep one.
        auto icon = create_icon(record.kind, choice, Label::shown, record.parameter);
        if (icon && record.kind == u"plus")
            has_plus = true;
        if (icon && record.kind == u"task")
            has_task = true;
        return icon;
    };
    const PagesFile::Outcome outcome = pages_file.load(target, make);
    if (outcome == PagesFile::Outcome::unreadable)
        return false;
    if (outcome == PagesFile::Outcome::empty) {
        fill_default_pages();
        // Nothing is there to write over: the default pages are kept at once.
        pages_file.save(target);
    }
    return true;
}

// The order of the test matters: icon_grid may be null while grid_ready is false, and the short
// circuit keeps it from being dereferenced.
bool FormMain::save_pages()
{
    return grid_ready && pages_file.save(*icon_grid);
}

// Builds the pages in three steps: the fixed kinds, then bluetooth if the device has an applet for
// it, then the installed programs whose keys the device lists.
void FormMain::fill_default_pages()
{
    for (const char16_t* kind : default_kinds) {
        std::unique_ptr<HomeIcon> icon;
        // Caught for each kind, so that a skin lacking one node loses that icon and not the rest
        // of the page.
        try {
            icon = create_icon(kind, choice, Label::shown);
        } catch (const pelkor::SkinError&) {
            foundation::get_log() << "Default pages : no skin node for " << kind << "\n";
        }
        if (!icon)
            continue;
        // Recorded here because these icons do not pass through the callback in load_pages;
        // otherwise add_fixed_icons would add them again.
        has_plus = has_plus || std::u16string_view(kind) == u"plus";
        has_task = has_task || std::u16string_view(kind) == u"task";
        // Inserting at the icon count means the end of page 0. An icon the page does not take is
        // handed back and goes to append_where_room.
        if (auto left = icon_grid->insert_icon(0, icon_grid->icon_count(0), std::move(icon)))
            icon_grid->append_where_room(std::move(left));
    }
    device::Device* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    if (!phone->get_element_applet(u"bluetooth").empty()) {
        device::Applet bluetooth;
        bluetooth.kind = u"bluetooth";
        append_default(make_icon(bluetooth));
    }
    // The catalogue is filled before it is read in the loop below.
    phone->fill_application_applets();
    const auto& keys = phone->get_program_keys();
    for (const auto& [name, program] : phone->get_application_applets()) {
        // The key is derived from the link path and target, and programs whose key is not listed
        // are skipped. The same key then serves as the icon's kind.
        const std::u16string key = device::program_key_of(program.link_path, program.target);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            continue;
        device::Applet applet;
        applet.kind = key;
        applet.link_path = program.link_path;
        append_default(make_icon(applet));
    }
}

// Takes null, so the result of make_icon can be passed straight in.
void FormMain::append_default(std::unique_ptr<HomeIcon> icon)
{
    if (!icon)
        return;
    if (auto left = icon_grid->insert_icon(0, icon_grid->icon_count(0), std::move(icon)))
        icon_grid->append_where_room(std::move(left));
}

void FormMain::add_fixed_icons()
{
    for (const char16_t* kind : {u"plus", u"task"}) {
        // A reference, so that setting it below updates the member belonging to this kind.
        bool& present = std::u16string_view(kind) == u"plus" ? has_plus : has_task;
        if (present)
            continue;
        std::unique_ptr<HomeIcon> icon;
        try {
            icon = create_icon(kind, choice, Label::shown);
        } catch (const pelkor::SkinError&) {
            foundation::get_log() << "Load pages : no skin node for " << kind << "\n";
        }
        if (!icon)
            continue;
        present = true;
        if (auto left = icon_grid->insert_icon(0, icon_grid->icon_count(0), std::move(icon)))
            icon_grid->append_where_room(std::move(left));
    }
}

// Turns a missing skin node into a logged null, which the inserting methods ignore. Other
// exceptions pass through to the caller.
std::unique_ptr<HomeIcon> FormMain::make_icon(const device::Applet& applet)
{
    try {
        return create_icon(applet.kind, choice, applet, Label::shown);
    } catch (const pelkor::SkinError&) {
        foundation::get_log() << "Add icon : no skin node for " << applet.kind << "\n";
    }
    return nullptr;
}

void FormMain::add_applets_from(const device::Notification& notification)
{
    const device::Device* phone = device::Device::instance();
    if (phone == nullptr || (notification.key != u"link" && notification.key != u"setting"))
        return;
    const auto& catalogue
        = notification.key == u"link" ? phone->get_application_applets() : phone->get_settings_applets();
    for (const std::u16string& name : notification.names) {
        const auto found = catalogue.find(name);
        // Names the catalogue does not hold are skipped, and the remaining ones are still added.
        if (found != catalogue.end())
            insert_at_current_page(make_icon(found->second));
    }
}

void FormMain::add_contacts_from(const device::Notification& notification)
{
    const device::Device* phone = device::Device::instance();
    if (phone == nullptr || notification.key != u"contact")
        return;
    const auto& contacts = phone->get_contact_applets();
    for (const int id : notification.contact_ids) {
        const auto found = contacts.find(id);
        if (found == contacts.end())
            continue;
        // A copy, so that setting the kind does not alter the device's own entry.
        device::Applet applet = found->second;
        applet.kind = u"contact";
        insert_at_current_page(make_icon(applet));
    }
}

// Adds at the end of the page in view, or wherever there is room when that page does not take the
// icon. It does not save; on_notification does so once after the whole batch.
void FormMain::insert_at_current_page(std::unique_ptr<HomeIcon> icon)
{
    if (!icon || icon_grid == nullptr)
        return;
    const int page = icon_grid->current_page();
    if (auto left = icon_grid->insert_icon(page, icon_grid->icon_count(page), std::move(icon)))
        icon_grid->append_where_room(std::move(left));
}

[[gnu::hot]] void FormMain::life_cycle(double dt)
{
    SkinElement::life_cycle(dt);
    return_knob();
    // The hint appears the first time the grid is seen in edit mode. Clearing the member stops it
    // for this run, and storing 0 under "First" stops it for later runs, as the constructor reads
    // that value back.
    if (first_drag && icon_grid != nullptr && icon_grid->is_edit_mode()) {
        show_drag_hint(true);
        first_drag = false;
        foundation::reg_write_dword(options_key(), u"First", 0);
    }
}

bool FormMain::on_key(const gui::KeyEvent& event)
{
    if (!is_grid_key(event.key_code))
        return SkinElement::on_key(event);
    // Dragging is ended before the pages are written.
    if (icon_grid != nullptr)
        icon_grid->stop_drag_mode();
    save_pages();
    return true;
}

void FormMain::on_timer(foundation::Timer& timer)
{
    if (&timer != &refresh_timer)
        return;
    post(device::notify::refresh_state);
    if (icon_grid != nullptr)
        icon_grid->make_dirty();
    // Started again on each expiry to keep the refresh going; an early return placed above this
    // line would end it.
    refresh_timer.start(refresh_seconds);
}

// The flags are tested independently, so one notification may trigger several actions, carried out
// in the order written here.
void FormMain::on_notification(const device::Notification& notification)
{
    // The icons answer notifications themselves, out of the grid's sight.
    if (icon_grid != nullptr)
        icon_grid->wake();
    if (notification.flags[device::notify::open_plus_menu] != 0) {
        foundation::get_log() << "PlusMenu open\n";
        open_menu(u"PlusMenu", {notification.x, notification.y});
    }
    if (notification.flags[device::notify::add_applets] != 0) {
        add_applets_from(notification);
        save_pages();
    }
    if (notification.flags[device::notify::add_file] != 0 && !notification.path.empty()) {
        device::Applet file;
        file.kind = u"file";
        file.link_path = notification.path;
        insert_at_current_page(make_icon(file));
        // Written at once, so that a file added is not lost when the program ends unexpectedly.
        save_pages();
    }
    if (notification.flags[device::notify::add_contacts] != 0) {
        add_contacts_from(notification);
        save_pages();
    }
    if (notification.flags[device::notify::open_task_switcher] != 0) {
        // As with the agenda below, the form is adapted to the screen before it is shown. The
        // notification's coordinates are passed on as the point it opens from.
        task_form.on_resolution_changed();
        task_form.show({notification.x, notification.y});
    }
    if (notification.flags[device::notify::open_agenda] != 0) {
        calendar_form.update_orientation();
        calendar_form.show({notification.x, notification.y});
    }
    if (notification.flags[device::notify::open_contact] != 0)
        open_contact_card(notification.contact_id, {notification.x, notification.y});
    if (notification.flags[device::notify::refresh_state] != 0)
        update_top_bar();
    if (notification.flags[device::notify::lock_status] != 0)
        update_lock_status();
    if (notification.flags[device::notify::resolution_changed] != 0)
        update_grid();
    if (notification.flags[device::notify::close_forms] != 0)
        close_popups();
    // Opens directly, without the zoom that open_menu sets up from a starting point.
    if (notification.flags[device::notify::open_profile_menu] != 0)
        menu->open(u"ProfileMenu", {}, gui::FromOutside::yes);
}

void FormMain::open_contact_card(int id, gui::Pair from)
{
    contact_form.update_orientation();
    device::Device* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    const device::Contact contact = phone->get_contact(id);
    // A contact that comes back with id 0 is not shown.
    if (contact.id != 0)
        contact_form.show(contact, from);
}

void FormMain::close_popups()
{
    // Nothing may stay usable above the lock panel: the menu and the gesture help go too.
    if (gui::Application* app = application())
        app->remove_form(*menu, gui::Animate::no);
    // Also ends drag mode in the grid, even when the help is not on the stack.
    show_gesture_help(false);
}

void FormMain::open_menu(const std::u16string& name, gui::Pair from)
{
    // The zoom is set before opening so that it starts from the given point. A menu without a
    // panel still opens, just without it.
    if (gui::Element* panel = menu->panel())
        panel->set_visibility_animation(std::make_unique<gui::ZoomTransition>(from));
    menu->open(name, {}, gui::FromOutside::yes);
}

// Several buttons report here because bind_nodes registers this form as their listener; only the
// one that closes the drag hint has an effect.
void FormMain::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == drag_close)
        show_drag_hint(false);
}

void FormMain::on_child_clicked(gui::MultiNodeElement& multinode, const gui::ButtonEvent&)
{
    if (&multinode != profiles)
        return;
    const gui::Pair at = multinode.position();
    const gui::Pair size = multinode.size();
    // The menu grows out of the middle of the profile switch: at 100, 10 with a size of 60 by 40,
    // that is 130, 30.
    open_menu(u"ProfileMenu", {at.x + size.x / 2, at.y + size.y / 2});
}

// Three settings change together: while the hint is visible the game keys are on and the grid is
// disabled, and hiding it reverses all three.
void FormMain::show_drag_hint(bool shown)
{
    show(drag_panel, shown);
    if (gui::Application* app = application())
        app->set_game_keys(shown);
    if (icon_grid != nullptr)
        icon_grid->set_enabled(!shown);
}

void FormMain::show_gesture_help(bool shown)
{
    if (icon_grid != nullptr)
        icon_grid->stop_drag_mode();
    gui::Application* app = application();
    // Without an application the help counts as not shown, so a request to hide it returns early.
    const bool on_stack = app != nullptr && app->is_on_stack(splash_form);
    // Shown twice, the help would stand on the stack twice; taken off, only when it is there.
    if (shown == on_stack)
        return;
    splash_form.update_orientation();
    splash_form.show(shown);
}

// Accepts a bare file name and returns an empty string for anything else. "manual.html" becomes
// "%app_path%/manual.html", while "docs/manual.html" is refused for its separator, and a percent
// sign or colon is refused because it could bring in another macro or a drive.
std::u16string FormMain::help_path(const std::u16string& link)
{
    if (link.empty() || link == u"." || link == u"..")
        return {};
    for (const char16_t c : link)
        if (c == u'/' || c == u'\\' || c == u'%' || c == u':' || c < 0x20)
            return {};
    return u"%app_path%/" + link;
}

void FormMain::open_help()
{
    // The name comes from the language table, so each language can have its own help file. An
    // unusable entry is logged and nothing is opened.
    const std::u16string path = help_path(choice.translate(u"Help_link"));
    if (path.empty()) {
        foundation::get_log() << "Help_link is not a file of the install folder\n";
        return;
    }
    foundation::execute_file(path, {});
}

bool FormMain::on_form_stack() const
{
    const gui::Application* app = application();
    return app != nullptr && app->is_on_stack(*this);
}

} // namespace home
