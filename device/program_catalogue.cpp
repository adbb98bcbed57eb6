/*
 * Collects the start-menu shortcuts into a map of applets. Each shortcut taken up is resolved to
 * its target, given an icon under its own path and reduced to a word, which decides the key it is
 * stored under. The built-in entries are written after the shortcuts on each fill, while icons and
 * resolved targets are kept from one fill to the next.
 */
#include "device/program_catalogue.h"

#include "device/file_icon.h"
#include "device/icon_list.h"
#include "device/link_resolution.h"
#include "foundation/find_files.h"
#include "foundation/paths.h"
#include "foundation/strings.h"

#include <algorithm>

namespace device {

namespace {

bool is_program_key(const std::u16string& word)
{
    const auto& keys = program_keys();
    return std::find(keys.begin(), keys.end(), word) != keys.end();
}

} // namespace

const std::vector<std::u16string>& program_keys()
{
    static const std::vector<std::u16string> keys {u"camera", u"shfind", u"notes", u"pword", u"pxl", u"ppt",
        u"pimg", u"calc", u"fexplore", u"sim_mgr", u"pmsnlauncher", u"peghelp", u"tmail", u"wmplayer",
        u"activesync", u"calendar", u"tasks", u"contacts", u"phone", u"sms", u"email", u"ie", u"file"};
    return keys;
}

std::u16string program_key_of(const std::u16string& link_path, const std::u16string& target)
{
    std::u16string word = foundation::to_lower_copy(foundation::get_file_title(target));
    if (word == u"peghelp.exe?ceshell")
        word = u"peghelp";
    if (word == u"repllog")
        word = u"activesync";
    // The target alone does not tell which module is meant, so the shortcut itself is asked. The
    // word it gives still passes through the renames below.
    if (word == u"poutlook")
        word = resolve_link(link_path);
    if (word == u"iexplore")
        word = u"ie";
    if (word == u"mobilecalculator")
        word = u"calc";
    // A shortcut named after Pimlet itself is the program's own entry, not the contacts.
    if (word == u"pimlet" && foundation::to_lower_copy(foundation::get_file_title(link_path)) != u"pimlet")
        word = u"contacts";
    return word;
}

ProgramCatalogue::ProgramCatalogue(IconList& applet_icons, foundation::LogStream& device_log)
    : icons(applet_icons)
    , device_log(device_log)
{
}

void ProgramCatalogue::fill_application_applets()
{
    foundation::FileCollector links;
    foundation::find_files(
        links, foundation::expand_path(u"%start_menu%"), u"*.lnk", u"*", foundation::Recurse::yes);
    std::u16string found;
    for (const auto& path : links.files)
        add_shortcut(path, found);
    store_built_ins();
    // Only the first fill writes the whole list to the device log; the general log gets its line
    // for each shortcut as it is handled.
    if (log_applications)
        device_log << u"Application applets :\n" << found;
    log_applications = false;
}

void ProgramCatalogue::add_shortcut(const std::u16string& path, std::u16string& found)
{
    const std::u16string title = foundation::get_file_title(path);
    // Only shortcuts stored under their path are recognised here. One stored under a program key
    // goes through again on the next fill and rewrites its entry, with its target taken from the
    // cache.
    if (title == u"icon" || applets.count(path))
        return;
    Applet applet;
    applet.link_path = path;
    applet.target = get_link_target(path);
    const std::u16string line = u"exe " + path + u" " + applet.target + u"\n";
    foundation::get_log() << line;
    found += line;
    applet.title = title;
    applet.kind = u"link";
    if (!icons.find(path))
        icons.add(get_file_icon(path), path);

    const std::u16string word = program_key_of(path, applet.target);
    // Such a shortcut gets its log line and icon but no applet.
    if (word == u"cprog")
        return;
    // A target titled "iexplore" gives the word "ie" and is stored under "Appletie". When two
    // shortcuts share a word, the later one replaces the earlier.
    if (is_program_key(word)) {
        applet.kind = word;
        applets[u"Applet" + word] = applet;
    } else {
        applets[path] = applet;
    }
}

void ProgramCatalogue::store_built_ins()
{
    struct BuiltIn {
        const char16_t* key;
        const char16_t* title;
        const char16_t* kind;
    };
    // The map's keys are case-sensitive: "AppletPhone" here and "Appletphone", the key of a
    // shortcut whose word is "phone", are separate entries.
    static constexpr BuiltIn built_ins[] {{u"AppletPhone", u"Phone", u"phone"},
        {u"AppletSms", u"Sms", u"sms"}, {u"AppletEmail", u"Email", u"email"}};
    for (const auto& built_in : built_ins) {
        Applet applet;
        applet.title = built_in.title;
        applet.kind = built_in.kind;
        applets[built_in.key] = applet;
    }
}

platform::HICON ProgramCatalogue::find_applet_icon(const std::u16string& name) const
{
    return icons.find(name);
}

platform::HICON ProgramCatalogue::add_file_icon(const std::u16string& path)
{
    return icons.add(get_file_icon(path), path);
}

std::u16string ProgramCatalogue::get_link_target(const std::u16string& link_path)
{
    // Whatever the first resolution gives is kept, so a shortcut changed later still answers with
    // its earlier target.
    auto found = link_targets.find(link_path);
    if (found == link_targets.end())
        found = link_targets.emplace(link_path, resolve_link_full(link_path)).first;
    return found->second;
}

} // namespace device
