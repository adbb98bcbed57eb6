#include "home/icons/create_icon.h"

#include "home/icons/fixed_icons.h"

#include <array>

namespace home {

namespace {

using IconMaker = std::unique_ptr<HomeIcon> (*)(const gui::PropertiesImpl& skin, bool show_label);

struct IconKind {
    const char16_t* key;
    IconMaker make;
};

template<typename Icon> std::unique_ptr<HomeIcon> make_icon(const gui::PropertiesImpl& skin, bool show_label)
{
    return std::make_unique<Icon>(skin, show_label);
}

// The kinds that stand on the device services (links and program keys, settings, files,
// contacts, the status, message and call icons) join this table with the Device facade and the
// applet record they are made from; until then their keys make no icon.
constexpr std::array icon_kinds {
    IconKind {u"plus", make_icon<PlusIcon>},
    IconKind {u"task", make_icon<TaskIcon>},
};

} // namespace

std::unique_ptr<HomeIcon> create_icon(
    const std::u16string& key, const gui::PropertiesImpl& skin, bool show_label)
{
    for (const IconKind& kind : icon_kinds)
        if (key == kind.key)
            return kind.make(skin, show_label);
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
