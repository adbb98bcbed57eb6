#include "device/device.h"
#include "foundation/date_time.h"
#include "foundation/log.h"
#include "foundation/msg_queue_writer.h"
#include "foundation/queue_codes.h"
#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/text_element.h"
#include "gui/shell/application.h"
#include "home/form_main.h"
#include "home/icon_page.h"

#include <algorithm>

namespace home {

// Opens a writer of its own for every code. If the queue cannot be opened the code is dropped and
// the caller is not told, so the screen changes around the call go ahead regardless.
void FormMain::send_queue_code(int code)
{
    if (code == foundation::MESSAGE_RUNLOCKEXIT)
        foundation::get_log() << "queue create\n";
    foundation::MsgQueueWriter writer(foundation::corvane_queue);
    if (!writer.create_write_queue())
        return;
    if (code == foundation::MESSAGE_RUNLOCKEXIT)
        foundation::get_log() << "queue write\n";
    writer.write_message(code);
}

void FormMain::move_knob_to(int x)
{
    // The position is recorded even when no knob is bound. The element keeps its own y, so the
    // knob slides only sideways.
    knob_at = x;
    if (slider_knob != nullptr)
        slider_knob->set_border_min({x, slider_knob->border_min().y});
}

void FormMain::set_lock_status(bool lock)
{
    if (!grid_ready)
        return;
    foundation::get_log() << "LockScreen status lock " << lock_on << "\n";
    // With the option off, the panel, the grid and the game keys stay as they are, and even a
    // request to lock ends in MESSAGE_RUNLOCKEXIT below.
    if (lock_on) {
        foundation::get_log() << "lock value=" << lock << "\n";
        if (drag_panel != nullptr && drag_panel->visible())
            drag_panel->set_visible(false);
        if (gui::Application* app = gui::Application::instance())
            app->set_game_keys(lock);
        lock_panel_node->set_visible(lock);
        // The rest is the skin's, not wherever an earlier slide left the knob.
        knob_rest = slider_rest;
        move_knob_to(knob_rest);
        icon_grid->stop_drag_mode();
        if (device::NotificationCenter* centre = device::NotificationCenter::instance()) {
            device::Notification notification;
            notification.flags[device::notify::close_forms] = 1;
            centre->post(notification);
        }
        icon_grid->go_to_first_page(0);
        icon_grid->set_enabled(!lock);
        // Must follow the change of the panel's visibility, because the clock, battery and signal
        // are filled in only while the panel is visible.
        update_top_bar();
    }
    if (lock && lock_on)
        send_queue_code(foundation::MESSAGE_RUNLOCKDONE);
    else
        send_queue_code(foundation::MESSAGE_RUNLOCKEXIT);
}

void FormMain::on_drag(gui::ButtonElement& button, gui::DragEvent& event)
{
    // A hidden lock panel takes no slide: only the knob of a shown panel moves.
    if (!grid_ready || &button != slider_knob || !lock_panel_node->is_visible())
        return;
    if (knob_at < knob_rest)
        return;
    move_knob_to(std::max(knob_rest, knob_at + event.dx));
    // The slide is complete when the knob's right edge meets the form's width less the knob's
    // right border. With a form 480 wide, a panel at 0, a knob 100 wide and a border of 20, that
    // happens once knob_at reaches 360.
    const int right_edge = lock_panel_node->position().x + knob_at + slider_knob->size().x;
    if (right_edge < size().x - slider_knob->border_max().x)
        return;
    foundation::get_log() << "send message\n";
    send_queue_code(foundation::MESSAGE_RUNLOCKEXIT);
    if (gui::Application* app = gui::Application::instance())
        app->set_game_keys(false);
    foundation::get_log() << "remove_modal_form\n";
    icon_grid->set_enabled(true);
    lock_panel_node->set_visible(false);
    move_knob_to(knob_rest);
    foundation::get_log() << "remove_modal_form done\n";
}

[[gnu::hot]] void FormMain::return_knob()
{
    if (lock_panel_node == nullptr || !lock_panel_node->is_visible() || slider_knob == nullptr
        || slider_knob->is_pressed() || knob_at == knob_rest)
        return;
    const int step = knob_return_step << choice.scale_shift();
    move_knob_to(std::max(knob_rest, knob_at - step));
}

void FormMain::update_lock_status()
{
    if (!grid_ready)
        return;
    foundation::get_log() << "LockScreen status update " << lock_on << "\n";
    if (!lock_on)
        send_queue_code(foundation::MESSAGE_RUNLOCKEXIT);
    update_top_bar();
    // Here the knob jumps to its rest at once, even in the middle of a slide.
    if (lock_panel_node != nullptr && lock_panel_node->is_visible() && knob_at != knob_rest)
        move_knob_to(knob_rest);
}

void FormMain::update_top_bar()
{
    if (!grid_ready)
        return;
    if (lock_panel_node != nullptr && lock_panel_node->is_visible()) {
        if (const device::Device* phone = device::Device::instance()) {
            battery_normal->set_value(phone->get_battery_level());
            battery_pressed->set_value(phone->get_battery_level());
            sound_profile = static_cast<int>(phone->get_sound_mode());
            profiles->set_current(static_cast<std::uint32_t>(sound_profile), 0);
            operator_button->set_text(phone->get_operator_name(choice.translate(u"NoService")));
            signal_normal->set_value(phone->get_signal_strength());
            signal_pressed->set_value(phone->get_signal_strength());
        }
        const foundation::DateTime now = foundation::DateTime::now();
        const std::u16string time = foundation::DateTime::time_text(now);
        time_button->set_text(time);
        lock_time->set_text(time);
        std::u16string date;
        foundation::DateTime::locale_date_text(now, date, foundation::DateLength::long_form);
        lock_date->set_text(date);
    }
    // The two indicators are refreshed with or without the lock panel, and both are hidden when
    // there is no device.
    const device::Device* phone = device::Device::instance();
    network_indicator->set_visible(phone != nullptr && phone->is_network_connected());
    bluetooth_indicator->set_visible(phone != nullptr && phone->is_bluetooth_on());
}

} // namespace home
