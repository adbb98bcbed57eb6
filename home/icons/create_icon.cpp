/*
 * Turns a kind key into a home icon by searching one constant table, which pairs each key with a
 * function that builds the icon. Three small templates bring the different constructor shapes of
 * the icon classes to one function type. For a record of the pages file, the text parameter is
 * first put into the applet field its kind uses, and then the same search runs. A new kind needs a
 * row in the table and, if its parameter is not a link path, a branch in applet_of_record.
 */
#include "home/icons/create_icon.h"

#include "foundation/strings.h"
#include "home/icons/active_sync_icon.h"
#include "home/icons/battery_icon.h"
#include "home/icons/bluetooth_icon.h"
#include "home/icons/calendar_icon.h"
#include "home/icons/camera_icon.h"
#include "home/icons/clock_icon.h"
#include "home/icons/contact_icon.h"
#include "home/icons/contacts_icon.h"
#include "home/icons/email_icon.h"
#include "home/icons/file_icon.h"
#include "home/icons/fixed_icons.h"
#include "home/icons/help_icon.h"
#include "home/icons/ie_icon.h"
#include "home/icons/link_icon.h"
#include "home/icons/memory_icon.h"
#include "home/icons/operator_icon.h"
#include "home/icons/phone_icon.h"
#include "home/icons/profile_icon.h"
#include "home/icons/setting_icon.h"
#include "home/icons/sms_icon.h"
#include "home/icons/tasks_icon.h"

#include <array>
#include <cstdint>

namespace home {

namespace {

using IconMaker = std::unique_ptr<HomeIcon> (*)(
    const gui::PropertiesImpl& skin, const device::Applet& applet, bool show_label);

// One row of the table; the key points to a literal, so a row can be a compile-time constant.
struct IconKind {
    const char16_t* key;
    IconMaker make;
};

// For icons that need nothing from the applet; the unnamed parameter is there only to match
// IconMaker.
template<typename Icon>
std::unique_ptr<HomeIcon> make_icon(const gui::PropertiesImpl& skin, const device::Applet&, bool show_label)
{
    return std::make_unique<Icon>(skin, show_label);
}

// For icons that want just the link path, which they take as their last argument.
template<typename Icon>
std::unique_ptr<HomeIcon> make_linked_icon(
    const gui::PropertiesImpl& skin, const device::Applet& applet, bool show_label)
{
    return std::make_unique<Icon>(skin, show_label, applet.link_path);
}

// For icons that receive the whole applet, which here comes before the label flag.
template<typename Icon>
std::unique_ptr<HomeIcon> make_launch_icon(
    const gui::PropertiesImpl& skin, const device::Applet& applet, bool show_label)
{
    return std::make_unique<Icon>(skin, applet, show_label);
}

// Keys must stay unique, because the search stops at the first match. Many keys share LinkIcon,
// which tells them apart by the applet's kind, so the applet passed in must carry the same key.
// Some keys differ by one letter and are separate kinds: "task" and "tasks", "contact" and
// "contacts".
constexpr std::array icon_kinds {
    IconKind {u"link", make_launch_icon<LinkIcon>},
    IconKind {u"shfind", make_launch_icon<LinkIcon>},
    IconKind {u"notes", make_launch_icon<LinkIcon>},
    IconKind {u"pword", make_launch_icon<LinkIcon>},
    IconKind {u"pxl", make_launch_icon<LinkIcon>},
    IconKind {u"ppt", make_launch_icon<LinkIcon>},
    IconKind {u"pimg", make_launch_icon<LinkIcon>},
    IconKind {u"fexplore", make_launch_icon<LinkIcon>},
    IconKind {u"sim_mgr", make_launch_icon<LinkIcon>},
    IconKind {u"pmsnlauncher", make_launch_icon<LinkIcon>},
    IconKind {u"tmail", make_launch_icon<LinkIcon>},
    IconKind {u"wmplayer", make_launch_icon<LinkIcon>},
    IconKind {u"calc", make_launch_icon<LinkIcon>},
    IconKind {u"plus", make_icon<PlusIcon>},
    IconKind {u"battery", make_icon<BatteryIcon>},
    IconKind {u"phone", make_icon<PhoneIcon>},
    IconKind {u"sms", make_icon<SmsIcon>},
    IconKind {u"email", make_icon<EmailIcon>},
    IconKind {u"setting", make_launch_icon<SettingIcon>},
    IconKind {u"task", make_icon<TaskIcon>},
    IconKind {u"contact", make_launch_icon<ContactIcon>},
    IconKind {u"calendar", make_linked_icon<CalendarIcon>},
    IconKind {u"memory", make_icon<MemoryIcon>},
    IconKind {u"activesync", make_launch_icon<ActiveSyncIcon>},
    IconKind {u"profile", make_icon<ProfileIcon>},
    IconKind {u"camera", make_launch_icon<CameraIcon>},
    IconKind {u"ie", make_launch_icon<IEIcon>},
    IconKind {u"clock", make_icon<ClockIcon>},
    IconKind {u"operator", make_linked_icon<OperatorIcon>},
    IconKind {u"bluetooth", make_linked_icon<BluetoothIcon>},
    IconKind {u"tasks", make_linked_icon<TasksIcon>},
    IconKind {u"file", make_launch_icon<FileIcon>},
    IconKind {u"peghelp", make_launch_icon<HelpIcon>},
    IconKind {u"contacts", make_launch_icon<ContactsIcon>},
};

// The contact record's number as parse_int reads it, or 0 when its digits are outside
// 0..2^31-1: wrapped into that range, they would name another contact, and be saved so.
int contact_id_of(const std::u16string& parameter)
{
    int id = 0;
    const char16_t* first = parameter.data();
    const char16_t* end = foundation::parse_int(first, first + parameter.size(), id);
    if (end == nullptr)
        return 0;
    // Walks back from where parsing stopped to the first digit of the run: for "-12" it halts at
    // the 1, with the sign just before it.
    const char16_t* digits = end;
    while (digits != first && foundation::is_digit(digits[-1]))
        --digits;
    std::int64_t value = 0;
    // Reads the digits again in 64 bits, where an excess can be seen: "2147483648" is above
    // INT32_MAX and gives 0. Checking at each digit also keeps a very long number from overflowing
    // the sum.
    for (const char16_t* at = digits; at != end; ++at) {
        value = value * 10 + (*at - u'0');
        if (value > INT32_MAX)
            return 0;
    }
    // The digits were summed without their sign, so "-12" has come to 12 here and the minus before
    // it turns the result into 0.
    const bool negative = digits != first && digits[-1] == u'-';
    return negative ? 0 : static_cast<int>(value);
}

} // namespace

std::unique_ptr<HomeIcon> create_icon(
    const std::u16string& key, const gui::PropertiesImpl& skin, const device::Applet& applet, Label label)
{
    for (const IconKind& kind : icon_kinds)
        if (key == kind.key)
            return kind.make(skin, applet, label == Label::shown);
    return nullptr;
}

std::unique_ptr<HomeIcon> create_icon(
    const std::u16string& key, const gui::PropertiesImpl& skin, Label label, const std::u16string& parameter)
{
    // The temporary applet lives only until this call returns, so an icon that needs it later must
    // hold its own copy.
    return create_icon(key, skin, applet_of_record(key, parameter), label);
}

device::Applet applet_of_record(const std::u16string& key, const std::u16string& parameter)
{
    device::Applet applet;
    // Set for every record, because LaunchIcon saves the kind back as the key unless a class
    // overrides saved_key().
    applet.kind = key;
    if (key == u"setting") {
        applet.settings_key = parameter;
    } else if (key == u"contact") {
        applet.contact.id = contact_id_of(parameter);
    } else {
        // Keys the table does not hold land here too; it is create_icon that answers them with
        // null.
        applet.link_path = parameter;
    }
    return applet;
}

std::vector<std::u16string> icon_kind_keys()
{
    std::vector<std::u16string> keys;
    for (const IconKind& kind : icon_kinds)
        keys.emplace_back(kind.key);
    return keys;
}

} // namespace home
