#include "device/device.h"
#include "foundation/display_metrics.h"
#include "foundation/log.h"
#include "gui/elements/multinode_element.h"
#include "gui/shell/application.h"
#include "gui/shell/skin_choice.h"
#include "home/form_main.h"

namespace home {

namespace {

gui::MenuItem item(const char16_t* name, const char16_t* element_template = u"", bool checked = false)
{
    gui::MenuItem entry(name, {});
    entry.element_template = element_template;
    entry.checked = checked ? 1 : 0;
    return entry;
}

} // namespace

// The tests are separate, not a chain, so one name passes through all of them. A new entry needs
// its name both where the menu is filled and where the choice is handled, spelled alike.
void FormMain::on_menu(
    gui::PopupMenu&, const std::u16string& name, const std::u16string&, std::vector<gui::MenuItem>& items)
{
    gui::Application* app = gui::Application::instance();
    if (name == u"PlusMenu") {
        items.push_back(item(u"Magic4Buttons", u"MenuElement4Buttons"));
        items.push_back(item(u"Applications"));
        items.push_back(item(u"Settings"));
        items.push_back(item(u"Contacts"));
        items.push_back(item(u"Finder"));
        items.push_back(item(u"LockScreen", u"", lock_on));
        if (gui::has_several_languages())
            items.push_back(item(u"Language"));
        if (gui::has_several_skins())
            items.push_back(item(u"Skin"));
        items.push_back(item(u"Cancel"));
    }
    if (name == u"Exit" && app != nullptr)
        app->quit();
    if (name == u"Minimize" && app != nullptr)
        app->minimize();
    if (name == u"Help")
        open_help();
    // Both names share one call; the comparison yields true for programs and false for settings.
    if (name == u"Applications" || name == u"Settings")
        open_chooser(name == u"Applications");
    if (name == u"Contacts")
        open_contacts_list();
    if (name == u"Finder") {
        finder_form.update_orientation();
        finder_form.show();
    }
    if (name == u"ProfileMenu") {
        // The mode is read again so that the tick follows a change made outside this menu. Without
        // a device the last known profile is ticked. A mode of 1, for example, ticks
        // ProfileVibrate alone.
        if (const device::Device* phone = device::Device::instance())
            sound_profile = static_cast<int>(phone->get_sound_mode());
        items.push_back(item(u"ProfileRing", u"MenuElementRing", sound_profile == 0));
        items.push_back(item(u"ProfileVibrate", u"MenuElementVibrate", sound_profile == 1));
        items.push_back(item(u"ProfileSilent", u"MenuElementSilent", sound_profile == 2));
        items.push_back(item(u"Cancel"));
    }
    gui::ChoiceChange change;
    const int dpi = foundation::get_display_metrics().dpi;
    if (gui::on_skin_menu(choice, name, items, u"MenuElement", dpi, change))
        skin_reload_form.apply(change);
    if (gui::on_language_menu(choice, name, items, u"MenuElement", change))
        skin_reload_form.apply(change);
    if (name == u"ProfileRing")
        choose_profile(0);
    if (name == u"ProfileVibrate")
        choose_profile(1);
    if (name == u"ProfileSilent")
        choose_profile(2);
    if (name == u"LockScreen") {
        // Only the option flips here; the panel is not shown or hidden until set_lock_status runs,
        // which reads the new value.
        lock_on = !lock_on;
        foundation::get_log() << "LockScreen changed " << lock_on << "\n";
    }
}

// Without a device no list opens. Otherwise the applets are filled before show receives them, so
// the list reflects the latest reading.
void FormMain::open_chooser(bool programs)
{
    device::Device* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    list_form.update_orientation();
    if (programs) {
        phone->fill_application_applets();
        list_form.show(phone->get_application_applets(), u"link");
    } else {
        phone->fill_settings_applets();
        list_form.show(phone->get_settings_applets(), u"setting");
    }
}

void FormMain::open_contacts_list()
{
    device::Device* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    // Contacts added or changed since the last reading show in the list.
    phone->fill_contacts();
    contacts_form.update_orientation();
    contacts_form.show();
}

// The same number, 0 to 2, serves as the device's sound mode, the index of the profile node and
// the ticked menu entry, so the three orders must stay in step.
void FormMain::choose_profile(int profile)
{
    sound_profile = profile;
    if (device::Device* phone = device::Device::instance())
        phone->set_sound_mode(static_cast<device::SoundMode>(profile));
    if (profiles != nullptr)
        profiles->set_current(static_cast<std::uint32_t>(profile), 0);
    // Posted last, after the device has been given the new mode, so that listeners refreshing from
    // the device do not read the old one.
    if (device::NotificationCenter* centre = device::NotificationCenter::instance()) {
        device::Notification notification;
        notification.flags[device::notify::refresh_state] = 1;
        centre->post(notification);
    }
}

} // namespace home
