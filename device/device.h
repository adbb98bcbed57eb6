#pragma once

// The one object through which the home screen, its icons and its forms reach the phone: its
// state (battery, memory, Bluetooth, sound mode, operator, signal, unread messages, tasks,
// connections), its actions (calls, SMS, e-mail, web pages, file icons) and the stores and
// caches of the device services. It lives on the UI thread from the start of the program to
// its end; a second one while it exists ends the program.

#include "device/applet.h"
#include "device/calendar_listener.h"
#include "device/contact_store.h"
#include "device/element_applets.h"
#include "device/icon_list.h"
#include "device/notification_center.h"
#include "device/pim_listener.h"
#include "device/program_catalogue.h"
#include "device/settings_applets.h"
#include "device/telephony.h"
#include "foundation/date_time.h"
#include "foundation/library.h"
#include "foundation/log.h"
#include "platform/state/sound.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace device {

// The sound modes the home screen switches between.
enum class SoundMode { ring = 0, vibrate = 1, silent = 2 };

// The count of missed calls the phone keeps; 0 when it keeps none.
int get_missed_call_count();

// The resource of the program's default icon, shown for programs, files and applets without
// an icon of their own.
inline constexpr int default_icon_resource = 130;

// The notification centre comes first, so that its one-instance guard is checked before the
// telephony session starts and the recorded instance is cleared only after the session ends.
// The listener interface through which the Device hears of its contacts is a virtual base.
class Device : public NotificationCenter, public Telephony, public virtual PimListener {
public:
    explicit Device(platform::HINSTANCE module);
    ~Device() override;

    // The one Device, through which the rest of the program reaches the phone; null before
    // it is made and after it is gone.
    static Device* instance() { return current; }

    // Caller ids are shown by the call icons, which read the lines themselves.
    void on_caller_id(TelephoneLine& line, const std::u16string& caller_id) override;

    // 0 to 1, or 2.55 while the battery's charge is unknown.
    double get_battery_level() const;
    // The used share of physical and virtual memory, 0 to 1.
    void get_memory_load(double& physical, double& virtual_memory) const;
    bool is_bluetooth_on() const;
    SoundMode get_sound_mode() const;
    int get_unread_email_count() const;
    int get_unread_sms_count() const;
    int get_active_tasks() const;
    std::u16string get_operator_name(const std::u16string& fallback) const;
    // The raw strength in hundredths: 1.0 is full.
    double get_signal_strength() const;
    bool is_network_connected() const;
    bool is_desktop_connected() const;
    platform::HINSTANCE get_module_handle() const { return module; }
    // 0 Monday to 6 Sunday.
    int weekday(foundation::DateTime date) const;

    // The phone's own programs, as lower-case device paths. Each always succeeds.
    bool get_outlook_path(std::u16string& path) const;
    bool get_activesync_path(std::u16string& path) const;
    bool get_camera_path(std::u16string& path) const;
    bool get_browser_path(std::u16string& path) const;

    void set_sound_mode(SoundMode mode);
    bool make_call(const std::u16string& number);
    void open_url(const std::u16string& url);
    void send_email(const std::u16string& address);
    void send_sms(const std::u16string& number);

    // A new icon the caller destroys; null when the path has none.
    platform::HICON get_file_icon(const std::u16string& path) const;
    platform::HICON get_small_file_icon(const std::u16string& path) const;
    // The program's default icon; it belongs to the Device.
    platform::HICON get_default_icon() const { return default_icon.get(); }

    // The name a contact is shown under: with a name order of 1 the last name first, otherwise
    // the first name first, one blank between two names; the company when both are empty.
    std::u16string get_contact_display_name(const std::u16string& first_name, const std::u16string& last_name,
        const std::u16string& company) const;
    int get_name_order() const { return name_order; }
    void set_name_order(int order) { name_order = order; }

    // Reads every contact and keeps each under its id with its display name; entries are
    // replaced or added, never removed.
    void fill_contacts();
    // The kept contact of the id, read and kept first when there is none; an empty contact
    // (id 0), with nothing kept, when it cannot be read.
    Contact get_contact(int id);
    // The kept contact of the id, in which the contacts list loads pictures; null when none.
    Contact* find_contact(int id);
    // The kept contacts as applets of kind "contact", by id.
    const std::map<int, Applet>& get_contact_applets() const { return contact_applets; }
    ContactStore& contacts() { return *contact_store; }
    CalendarListener& calendar() { return *calendar_listener; }

    // The contact events of the Device's own store; events of other stores are ignored.
    void on_item_added(const PimStoreBase& store, const PimItemRecord& item) override;
    void on_item_changed(const PimStoreBase& store, int id) override;
    void on_item_removed(const PimStoreBase& store, int id) override;

    // The start-menu programs and the built-in phone, SMS and e-mail applets; may run again to
    // add shortcuts new since.
    void fill_application_applets() { catalogue.fill_application_applets(); }
    const std::map<std::u16string, Applet>& get_application_applets() const
    {
        return catalogue.application_applets();
    }
    platform::HICON find_applet_icon(const std::u16string& name) const
    {
        return catalogue.find_applet_icon(name);
    }
    platform::HICON add_file_icon(const std::u16string& path) { return catalogue.add_file_icon(path); }
    std::u16string get_link_target(const std::u16string& link_path)
    {
        return catalogue.get_link_target(link_path);
    }
    std::u16string resolve_link(const std::u16string& link_path) const;
    std::u16string resolve_link_full(const std::u16string& link_path) const;

    // The control-panel applets and the profile applet, collected once as the Device is built.
    void fill_settings_applets() { settings_applets.fill_settings_applets(); }
    void load_control_panel(const std::u16string& path) { settings_applets.load_control_panel(path); }
    const std::map<std::u16string, Applet>& get_settings_applets() const
    {
        return settings_applets.settings_applets();
    }
    // See SettingsApplets::get_applet.
    Applet get_applet(const std::u16string& key, platform::HICON& icon) const
    {
        return settings_applets.get_applet(key, icon);
    }
    std::u16string classify_setting(const std::u16string& key) const
    {
        return element_applets.classify_setting(key);
    }
    bool load_element_applets() { return element_applets.load_element_applets(); }
    void detect_element_applets() { element_applets.detect_element_applets(settings_applets); }
    // The settings applet key of an element kind ("battery"), or empty.
    std::u16string get_element_applet(const std::u16string& kind) const
    {
        return element_applets.get_element_applet(kind);
    }
    // The small file icons of the file finder, kept for the life of the Device.
    IconList& get_file_icons() { return file_icons; }

    const std::vector<std::u16string>& get_program_keys() const { return program_keys; }
    const std::vector<std::u16string>& get_element_kinds() const { return element_kinds; }
    const std::u16string& get_model_name() const { return model_name; }

private:
    struct IconDestroyer {
        void operator()(platform::HICON icon) const;
    };
    using OwnedIcon = std::unique_ptr<std::remove_pointer_t<platform::HICON>, IconDestroyer>;

    void idle_until_input() const;

    static inline Device* current = nullptr;

    // The members below keep the order in which the Device builds them; the destructor
    // relies on it.
    OwnedIcon default_icon;
    ElementApplets element_applets;
    // With the Device as its listener.
    std::unique_ptr<ContactStore> contact_store;
    // The appointments and their next occurrences, attached to the main window.
    std::unique_ptr<CalendarListener> calendar_listener;
    // Both fill the applet icons and write to the device log, declared below; neither uses
    // them before the Device's constructor body.
    SettingsApplets settings_applets {applet_icons, device_log, element_applets};
    ProgramCatalogue catalogue {applet_icons, device_log};
    // Applets of kind "contact" under the contact ids.
    std::map<int, Applet> contact_applets;
    // Set by the home form from its language before any contact name is shown.
    int name_order = 0;
    std::vector<std::u16string> program_keys;
    std::vector<std::u16string> element_kinds;
    // Kept in "settings_cache.db". The catalogue keeps the link targets, the settings applets
    // the loaded control-panel modules.
    IconList applet_icons;
    IconList file_icons;
    platform::HINSTANCE module = nullptr;
    // Rewritten at every start.
    foundation::FileLogStream device_log {u"%app_path%/device.log", foundation::FileMode::write};
    std::u16string model_name;
    // The shell module's sound calls, looked up once: either may be missing.
    foundation::Library aygshell;
    platform::SndGetSoundFunction get_sound = nullptr;
    platform::SndSetSoundFunction set_sound = nullptr;
};

} // namespace device
