/*
 * Fills a map of applets by loading each control-panel module of the Windows directory and
 * questioning it through its CPlApplet entry point. fill_settings_applets finds the modules, hands
 * each path to load_control_panel and then adds the profile applet. A module's applet is stored
 * under a key made of the module's file name and the applet's index, and the same key names its
 * icon in the caller's icon list, so get_applet needs both to answer.
 */
#include "device/settings_applets.h"

#include "device/element_applets.h"
#include "device/icon_list.h"
#include "foundation/find_files.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "platform/process/control_panel.h"

#include <algorithm>
#include <cstdint>

namespace device {

namespace {

// A module's texts need not end inside their fields; nothing past a field is read.
std::u16string field_text(const platform::WCHAR* field, std::size_t capacity)
{
    // With no terminator in the field, find returns the field's end and the full capacity is
    // taken.
    const auto end = std::find(field, field + capacity, u'\0');
    return std::u16string(field, end);
}

std::u16string number(long long value)
{
    std::u16string text;
    foundation::narrow_to_wide(std::to_string(value), text);
    return text;
}

} // namespace

SettingsApplets::SettingsApplets(
    IconList& applet_icons, foundation::LogStream& device_log, const ElementApplets& elements)
    : icons(applet_icons)
    , device_log(device_log)
    , elements(elements)
{
}

void SettingsApplets::fill_settings_applets()
{
    if (settings_filled)
        return;
    foundation::FileCollector modules;
    foundation::find_files(modules, foundation::expand_path(u"%windows%"), u"*.cpl", u"donotsearchfolders",
        foundation::Recurse::no);
    device_log << u"Settings applets :\n";
    auto& log = foundation::get_log();
    log << u"Settings applets num is " << number(static_cast<long long>(modules.files.size())) << u"\n";
    for (const auto& path : modules.files)
        log << path << u"\n";
    for (const auto& path : modules.files)
        load_control_panel(path);
    Applet profile;
    profile.title = u"Profile";
    profile.kind = u"profile";
    applets[u"AppletProfile"] = profile;
    settings_filled = true;
}

void SettingsApplets::load_control_panel(const std::u16string& path)
{
    auto& log = foundation::get_log();
    log << u"library_path: " << path << u"\n";
    const std::u16string name = foundation::to_lower_copy(foundation::get_file_name(path));
    log << u"cpl: " << name << u"\n";
    // A new path gets an empty slot here, so a null pointer means that the module is not loaded:
    // it is new, or free_control_panels has dropped it.
    auto& library = control_panels[path];
    const bool first_load = !library;
    if (first_load)
        library = std::make_unique<foundation::Library>(path);
    const auto applet_proc = reinterpret_cast<platform::APPLET_PROC>(library->entry(u"CPlApplet"));
    if (!applet_proc) {
        log << u"applet_fun is null\n";
        return;
    }
    // CPL_INIT goes to a module once per load, and zero means refusal. A repeated call for a
    // loaded module goes straight to the count, and can so pick up applets that had no icon
    // before.
    if (first_load && applet_proc(nullptr, platform::CPL_INIT, 0, 0) == 0) {
        log << u"Initialization of library " << path << u"failed\n";
        // A module that refused to start is never asked for applets; the next load starts it
        // anew.
        control_panels.erase(path);
        return;
    }
    const platform::LONG count = applet_proc(nullptr, platform::CPL_GETCOUNT, 0, 0);
    log << u"library_path: " << path << u" Cpl: " << name << u" count: " << number(count) << u"\n";
    std::u16string text = u"library_path: " + path + u" Cpl: " + name + u"\n";
    // The count is the module's own claim: -1 becomes 0 and 500 becomes 64.
    const int asked = std::clamp<platform::LONG>(count, 0, max_module_applets);
    for (int i = 0; i < asked; ++i) {
        // The second applet of Network.cpl gets the key "network.cpl,1". A key already in the map
        // keeps its entry, including a kind given by set_kind.
        const std::u16string key = name + u"," + number(i);
        if (applets.count(key))
            continue;
        platform::NEWCPLINFO info;
        info.dwSize = sizeof(info);
        // A nonzero answer means that the inquiry was not handled. The record is then reset, and
        // its null icon leaves the applet out below.
        if (applet_proc(nullptr, platform::CPL_NEWINQUIRE, i, reinterpret_cast<platform::LPARAM>(&info)) != 0)
            info = platform::NEWCPLINFO {};
        const std::u16string line = u"Name {" + field_text(info.szName, platform::CPL_NAME_LENGTH) + u"} "
            + u"Info {" + field_text(info.szInfo, platform::CPL_INFO_LENGTH) + u"} " + u" i=" + number(i)
            + u" Icon=" + number(static_cast<long long>(reinterpret_cast<std::intptr_t>(info.hIcon))) + u"\n";
        log << line;
        text += line;
        if (!info.hIcon)
            continue;
        Applet applet;
        applet.settings_key = key;
        applet.title = field_text(info.szName, platform::CPL_NAME_LENGTH);
        const std::u16string kind = elements.kind_of(key);
        applet.kind = kind.empty() ? u"setting" : kind;
        icons.add(info.hIcon, key);
        applets[key] = applet;
    }
    device_log << text;
}

Applet SettingsApplets::get_applet(const std::u16string& key, platform::HICON& icon) const
{
    auto found = applets.find(key);
    if (found == applets.end())
        return {};
    icon = icons.find(key);
    return icon ? found->second : Applet {};
}

void SettingsApplets::free_control_panels()
{
    // Dropping the map entries makes a later load_control_panel for the same path load and start
    // the module again.
    control_panels.clear();
}

void SettingsApplets::set_kind(const std::u16string& key, const std::u16string& kind)
{
    auto found = applets.find(key);
    if (found != applets.end())
        found->second.kind = kind;
}

} // namespace device
