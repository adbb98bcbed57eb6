#include "device/device.h"

#include "device/file_icon.h"
#include "device/link_resolution.h"
#include "device/messaging.h"
#include "device/phone_actions.h"
#include "device/weekday.h"
#include "foundation/device_info.h"
#include "foundation/installed_apps.h"
#include "foundation/launching.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/strings.h"
#include "gui/shell/application.h"
#include "platform/gdi/icons.h"
#include "platform/state/bluetooth.h"
#include "platform/state/phone_state.h"
#include "platform/state/power_status.h"
#include "platform/state/system_info.h"
#include "platform/ui/registered_messages.h"
#include "platform/ui/window.h"

namespace device {

using namespace platform;

namespace {

int read_count(const char16_t* key, const char16_t* value)
{
    int count = 0;
    foundation::reg_read_dword(key, value, count);
    return count;
}

// A connection is up while its count is above 0 and it has a description to show.
bool connected(const char16_t* key)
{
    std::u16string descriptions;
    foundation::reg_read_string(key, connection_descriptions_value, descriptions);
    return read_count(key, connection_count_value) > 0 && !descriptions.empty();
}

// A share of a total that may be reported as 0: nothing is used of nothing, and dividing by
// it would give a NaN that no caller can show.
double used_share(DWORD total, DWORD available)
{
    if (total == 0)
        return 0.0;
    // Both values are converted before subtracting, because unsigned DWORD arithmetic would wrap
    // if more were reported available than the total; 200 in total with 50 available gives 0.75.
    return (static_cast<double>(total) - static_cast<double>(available)) / static_cast<double>(total);
}

std::u16string program_path(const std::u16string& path)
{
    return foundation::to_lower_copy(foundation::expand_path(path));
}

// The radio mode through the Bluetooth utility module; off when the module, its function or
// the query fails.
DWORD radio_mode()
{
    foundation::Library bthutil(u"bthutil.dll");
    // The pointer is used only while bthutil is in scope, since it leads into that module.
    auto get_mode = reinterpret_cast<BthGetModeFunction>(bthutil.entry(u"BthGetMode"));
    DWORD mode = BTH_POWER_OFF;
    if (!get_mode || get_mode(&mode) != static_cast<int>(ERROR_SUCCESS))
        return BTH_POWER_OFF;
    return mode;
}

Applet contact_applet(std::u16string display_name, Contact contact)
{
    Applet applet;
    applet.kind = u"contact";
    applet.contact = std::move(contact);
    applet.display_name = std::move(display_name);
    return applet;
}

} // namespace

int get_missed_call_count()
{
    return read_count(user_phone_key, missed_calls_value);
}

void Device::IconDestroyer::operator()(HICON icon) const
{
    DestroyIcon(icon);
}

Device::Device(HINSTANCE module)
    : Telephony(module)
    , module(module)
    , aygshell(u"aygshell.dll")
{
    // Recorded first: the stores built below reach the Device through it.
    current = this;
    get_sound = reinterpret_cast<SndGetSoundFunction>(aygshell.entry(u"SndGetSound"));
    set_sound = reinterpret_cast<SndSetSoundFunction>(aygshell.entry(u"SndSetSound"));
    // The destructor writes the same list back to the same path, so icons gathered in one run can
    // serve the next.
    load_icon_cache(applet_icons, applet_icon_cache_path);
    default_icon.reset(LoadIcon(module, MAKEINTRESOURCE(default_icon_resource)));
    contact_store = std::make_unique<ContactStore>(this);
    auto* application = gui::Application::instance();
    calendar_listener = std::make_unique<CalendarListener>(application ? &application->game() : nullptr);
    // The qualified names reach the free functions, which the members of the same name would
    // otherwise hide.
    program_keys = device::program_keys();
    element_kinds = device::element_kinds();
    model_name = foundation::oem_name();
    device_log << u"Device Info " << foundation::device_info_query() << u"\n";
    device_log << u"Device Name " << model_name << u"\n";
    device_log.flush();
    // The associations kept from an earlier start give the settings applets their kinds; only
    // without any are they detected.
    element_applets.set_model_name(model_name);
    element_applets.associate(settings_applets);
}

Device::~Device()
{
    // Saved while applet_icons is still whole; members are destroyed only after this body ends.
    save_icon_cache(applet_icons, applet_icon_cache_path);
    settings_applets.free_control_panels();
    default_icon.reset();
    // From here on instance() is null, although the members and base classes have yet to be
    // destroyed.
    current = nullptr;
}

void Device::on_caller_id(TelephoneLine&, const std::u16string&)
{
}

void Device::fill_contacts()
{
    std::vector<Contact> contacts;
    contact_store->load_all(contacts);
    for (auto& contact : contacts) {
        // The name is worked out and the id copied before the contact is moved into its applet.
        std::u16string name
            = get_contact_display_name(contact.first_name, contact.last_name, contact.company);
        foundation::get_log() << u"fill_contacts id" << contact.id << u" " << name << u"\n";
        int id = contact.id;
        contact_applets[id] = contact_applet(std::move(name), std::move(contact));
    }
}

Contact Device::get_contact(int id)
{
    auto found = contact_applets.find(id);
    if (found == contact_applets.end()) {
        Contact contact;
        // read_contact takes the id from the contact itself, so it has to be set first.
        contact.id = id;
        if (!contact_store->read_contact(contact))
            return {};
        std::u16string name
            = get_contact_display_name(contact.first_name, contact.last_name, contact.company);
        found
            = contact_applets.insert_or_assign(id, contact_applet(std::move(name), std::move(contact))).first;
    }
    // A copy is returned: changes to it do not reach the kept contact, for which find_contact
    // gives a pointer.
    return found->second.contact;
}

Contact* Device::find_contact(int id)
{
    // std::map keeps its elements in place when others are added or erased, so the pointer holds
    // as long as this id stays in the map.
    auto found = contact_applets.find(id);
    return found == contact_applets.end() ? nullptr : &found->second.contact;
}

void Device::on_item_added(const PimStoreBase& store, const PimItemRecord& item)
{
    // The store's address tells whose event this is; a record without a contact has nothing to
    // keep.
    if (&store != contact_store.get() || !item.contact)
        return;
    foundation::get_log() << u"on_contact_added for id:" << item.contact->id << u"\n";
    const Contact& contact = *item.contact;
    contact_applets[contact.id] = contact_applet(
        get_contact_display_name(contact.first_name, contact.last_name, contact.company), contact);
}

void Device::on_item_changed(const PimStoreBase& store, int id)
{
    if (&store != contact_store.get())
        return;
    foundation::get_log() << u"on_contact_changed for id:" << id << u"\n";
    Contact contact;
    contact.id = id;
    // On failure the old entry stays. On success it is replaced by a freshly read contact, so a
    // picture loaded into the old one is gone and must be loaded again.
    if (!contact_store->read_contact(contact))
        return;
    std::u16string name = get_contact_display_name(contact.first_name, contact.last_name, contact.company);
    contact_applets[id] = contact_applet(std::move(name), std::move(contact));
}

void Device::on_item_removed(const PimStoreBase& store, int id)
{
    if (&store != contact_store.get())
        return;
    foundation::get_log() << u"on_contact_removed for id:" << id << u"\n";
    contact_applets.erase(id);
}

double Device::get_battery_level() const
{
    SYSTEM_POWER_STATUS_EX2 status;
    // TRUE asks for a fresh reading from the battery driver instead of the cached one.
    GetSystemPowerStatusEx2(&status, sizeof status, TRUE);
    return status.BatteryLifePercent * 0.01;
}

void Device::get_memory_load(double& physical, double& virtual_memory) const
{
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    physical = used_share(status.dwTotalPhys, status.dwAvailPhys);
    virtual_memory = used_share(status.dwTotalVirtual, status.dwAvailVirtual);
}

bool Device::is_bluetooth_on() const
{
    // Registering the same string gives the same message number in every process, which lets the
    // tray window recognise it. If that fails or no tray window is found, the radio is asked
    // directly.
    const UINT message = RegisterWindowMessage(bluetooth_status_message);
    const HWND tray = message ? FindWindow(bluetooth_tray_class, nullptr) : nullptr;
    if (!tray)
        return radio_mode() != BTH_POWER_OFF;
    // A reply of 4 becomes 0 and counts as off, while 5 becomes 1 and counts as on. SendMessage
    // waits for the answer, so a busy tray window holds up the caller.
    const int status = static_cast<int>(SendMessage(tray, message, 0, 0)) - 4;
    foundation::get_log() << u"Bluetooth status is " << status << u"\n";
    return status != 0;
}

SoundMode Device::get_sound_mode() const
{
    if (!get_sound)
        return SoundMode::silent;
    SNDFILEINFO info;
    get_sound(SND_EVENT_ALL, &info);
    foundation::get_log() << u"SndGetSound " << static_cast<int>(info.sstType) << u"\n";
    switch (info.sstType) {
    case SND_SOUNDTYPE_NONE:
        return SoundMode::silent;
    case SND_SOUNDTYPE_VIBRATE:
        return SoundMode::vibrate;
    // Whatever is neither none nor vibrate counts as ring, including the SND_SOUNDTYPE_ON that
    // set_sound_mode writes.
    default:
        return SoundMode::ring;
    }
}

void Device::set_sound_mode(SoundMode mode)
{
    if (!set_sound)
        return;
    SNDFILEINFO info;
    info.sstType = mode == SoundMode::ring ? SND_SOUNDTYPE_ON
        : mode == SoundMode::vibrate       ? SND_SOUNDTYPE_VIBRATE
                                           : SND_SOUNDTYPE_NONE;
    set_sound(SND_EVENT_ALL, &info, TRUE);
}

int Device::get_unread_email_count() const
{
    return read_count(unread_email_key, unread_count_value);
}

int Device::get_unread_sms_count() const
{
    return read_count(unread_sms_key, unread_count_value);
}

int Device::get_active_tasks() const
{
    return read_count(tasks_key, active_tasks_value);
}

std::u16string Device::get_operator_name(const std::u16string& fallback) const
{
    // Starts from the fallback, which the caller gets back unless the registry read replaces it.
    std::u16string name = fallback;
    foundation::reg_read_string(machine_phone_key, operator_name_value, name);
    return name;
}

double Device::get_signal_strength() const
{
    // A stored 75 gives 0.75; a missing value gives 0.
    return read_count(machine_phone_key, signal_strength_value) * 0.01;
}

bool Device::is_network_connected() const
{
    return connected(network_connections_key);
}

bool Device::is_desktop_connected() const
{
    return connected(desktop_connections_key);
}

int Device::weekday(foundation::DateTime date) const
{
    return device::weekday(date);
}

bool Device::get_outlook_path(std::u16string& path) const
{
    path = program_path(u"%windows%/poutlook.exe");
    return true;
}

bool Device::get_activesync_path(std::u16string& path) const
{
    path = program_path(u"%windows%/repllog.exe");
    return true;
}

bool Device::get_camera_path(std::u16string& path) const
{
    path = program_path(u"%windows%/camera.exe");
    return true;
}

bool Device::get_browser_path(std::u16string& path) const
{
    path = program_path(u"%windows%/iexplore.exe");
    return true;
}

void Device::idle_until_input() const
{
    // Without an Application there is no waiting and the caller's action starts at once.
    if (auto* application = gui::Application::instance())
        application->idle_until_input();
}

bool Device::make_call(const std::u16string& number)
{
    idle_until_input();
    return phone_make_call(number);
}

void Device::open_url(const std::u16string& url)
{
    idle_until_input();
    // Qualified, since a plain open_url here would be this member calling itself.
    foundation::open_url(url);
}

void Device::send_email(const std::u16string& address)
{
    idle_until_input();
    device::send_email(address);
}

void Device::send_sms(const std::u16string& number)
{
    // The maker's messaging program opens at once; the phone's own waits for input to settle.
    std::u16string parlo;
    if (!foundation::is_app_installed(u"Hemlo Parlo", u"Parlo.exe", parlo))
        idle_until_input();
    device::send_sms(number);
}

HICON Device::get_file_icon(const std::u16string& path) const
{
    return device::get_file_icon(path);
}

HICON Device::get_small_file_icon(const std::u16string& path) const
{
    return device::get_small_file_icon(path);
}

std::u16string Device::resolve_link(const std::u16string& link_path) const
{
    return device::resolve_link(link_path);
}

std::u16string Device::resolve_link_full(const std::u16string& link_path) const
{
    return device::resolve_link_full(link_path);
}

std::u16string Device::get_contact_display_name(
    const std::u16string& first_name, const std::u16string& last_name, const std::u16string& company) const
{
    // With first name "A" and last name "B", order 1 gives "B A" and every other order "A B".
    const bool last_first = name_order == 1;
    const std::u16string& lead = last_first ? last_name : first_name;
    const std::u16string& follow = last_first ? first_name : last_name;
    std::u16string name = lead;
    // The blank needs both parts, so a lone name has none before or after it.
    if (!name.empty() && !follow.empty())
        name += u' ';
    name += follow;
    return name.empty() ? company : name;
}

} // namespace device
