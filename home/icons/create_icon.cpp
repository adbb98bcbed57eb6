#include "home/icons/create_icon.h"

#include "home/icons/battery_icon.h"
#include "home/icons/bluetooth_icon.h"
#include "home/icons/calendar_icon.h"
#include "home/icons/clock_icon.h"
#include "home/icons/email_icon.h"
#include "home/icons/fixed_icons.h"
#include "home/icons/memory_icon.h"
#include "home/icons/operator_icon.h"
#include "home/icons/phone_icon.h"
#include "home/icons/profile_icon.h"
#include "home/icons/sms_icon.h"
#include "home/icons/tasks_icon.h"

#include <array>

namespace home {

namespace {

using IconMaker = std::unique_ptr<HomeIcon> (*)(
    const gui::PropertiesImpl& skin, bool show_label, const std::u16string& link_path);

struct IconKind {
    const char16_t* key;
    IconMaker make;
};

template<typename Icon>
std::unique_ptr<HomeIcon> make_icon(const gui::PropertiesImpl& skin, bool show_label, const std::u16string&)
{
    return std::make_unique<Icon>(skin, show_label);
}

template<typename Icon>
std::unique_ptr<HomeIcon> make_linked_icon(
    const gui::PropertiesImpl& skin, bool show_label, const std::u16string& link_path)
{
    return std::make_unique<Icon>(skin, show_label, link_path);
}

// The launch icons (links and program keys, settings, files, contacts) are not in this table
// yet: their keys make no icon.
constexpr std::array icon_kinds {
    IconKind {u"plus", make_icon<PlusIcon>},
    IconKind {u"battery", make_icon<BatteryIcon>},
    IconKind {u"phone", make_icon<PhoneIcon>},
    IconKind {u"sms", make_icon<SmsIcon>},
    IconKind {u"email", make_icon<EmailIcon>},
    IconKind {u"task", make_icon<TaskIcon>},
    IconKind {u"calendar", make_linked_icon<CalendarIcon>},
    IconKind {u"memory", make_icon<MemoryIcon>},
    IconKind {u"profile", make_icon<ProfileIcon>},
    IconKind {u"clock", make_icon<ClockIcon>},
    IconKind {u"operator", make_linked_icon<OperatorIcon>},
    IconKind {u"bluetooth", make_linked_icon<BluetoothIcon>},
    IconKind {u"tasks", make_linked_icon<TasksIcon>},
};

} // namespace

std::unique_ptr<HomeIcon> create_icon(const std::u16string& key, const gui::PropertiesImpl& skin,
    bool show_label, const std::u16string& link_path)
{
    for (const IconKind& kind : icon_kinds)
        if (key == kind.key)
            return kind.make(skin, show_label, link_path);
    return nullptr;
}

std::vector<std::u16string> icon_kind_keys()
{
    std::vector<std::u16string> keys;
    for (const IconKind& kind : icon_kinds)
        keys.emplace_back(kind.key);
    return keys;
}

} // namespace home
