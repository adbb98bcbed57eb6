/*
 * Chooses the language table and the skin, at start from a stored title with fallbacks and later
 * from submenu commands. A switch takes two steps over the shared Properties: on_language_menu or
 * on_skin_menu loads the new file and describes the change, then apply_choice makes the listeners
 * rebind and either stores the title or goes back to the previous path. Stored and commanded
 * titles pass is_plain_title before a path is built from them. bind_with_skin_fallback handles a
 * loaded skin that the forms cannot bind over, by trying other skins in turn.
 */
#include "gui/shell/skin_choice.h"

#include "foundation/language_table.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/strings.h"
#include "gui/skin/pelkor.h"

#include <algorithm>

namespace gui {

namespace {

constexpr const char16_t* app_folder = u"%app_path%";
constexpr const char16_t* language_value = u"Language";
constexpr const char16_t* skin_value = u"Skin";

std::u16string skin_folder(const std::u16string& base)
{
    return (base.empty() ? std::u16string(app_folder) : base) + u"/skins/bin";
}

// The stored title, or empty when there is none or it is not a bare title.
std::u16string stored_title(const std::u16string& program_key, const char16_t* name)
{
    std::u16string title;
    // A refused title counts as a missing one. The callers still build a path from the empty
    // result, such as "%app_path%/.lng", and move on to their next candidate when it does not
    // load.
    if (!foundation::reg_read_string(choice_key(program_key), name, title) || !is_plain_title(title))
        return {};
    return title;
}

// The upper-case English name of the user's language, as language files are named; empty for
// a language without a name, whose file then cannot be found.
std::u16string system_language_name()
{
    std::u16string name;
    foundation::get_system_language_name(name, nullptr);
    return name;
}

std::vector<std::u16string> language_files()
{
    foundation::FileCollector collector;
    foundation::find_files(collector, app_folder, u"*.lng", u"do_not_search", foundation::Recurse::no);
    return collector.files;
}

std::vector<std::u16string> skin_files(const std::u16string& base)
{
    SkinFileCollector collector;
    foundation::find_files(
        collector, skin_folder(base), u"*.skin", u"do_not_search", foundation::Recurse::no);
    return collector.files;
}

// A choice item shows its file's title, or the translation of its command name.
enum class ItemText { title, translation };

// Takes the files by value because it sorts them. An item's name is prefix plus title, for example
// "Language#german"; that string comes back as the command when the item is chosen, and the menu
// function strips the prefix again.
void append_choice_items(std::vector<MenuItem>& items, std::vector<std::u16string> files,
    const std::u16string& prefix, const std::u16string& current_path, ItemText text,
    const std::u16string& item_template)
{
    std::sort(files.begin(), files.end());
    // Titles are compared in upper case because the loaded path may be spelled otherwise than the
    // file: a table loaded as "ENGLISH.lng" still ticks the entry of "english.lng".
    const std::u16string current = foundation::to_upper_copy(foundation::get_file_title(current_path));
    for (const auto& file : files) {
        std::u16string title = foundation::get_file_title(file);
        MenuItem item(prefix + title, text == ItemText::title ? title : std::u16string());
        item.checked = foundation::to_upper_copy(title) == current ? 1 : 0;
        items.push_back(std::move(item));
    }
    MenuItem cancel(u"Cancel", {});
    cancel.element_template = item_template;
    items.push_back(std::move(cancel));
}

// The language part; PropertiesImpl's own members hide the table's load and path.
LanguageTable& language(Properties& properties)
{
    return properties;
}

// The walk over the listeners stops at the first one that throws, so after false some have bound
// over the new choice and others have not. The caller has to load something usable and rebind
// again.
bool rebind(Properties& properties)
{
    try {
        properties.send_reload_skin();
        return true;
    } catch (const pelkor::SkinError& error) {
        foundation::get_log() << "skin choice: rebind failed: " << error.what() << "\n";
        return false;
    }
}

} // namespace

bool SkinFileCollector::on_file(const std::u16string& path)
{
    // Compared in lower case, so "Splash.skin" is left out too.
    if (foundation::to_lower_copy(foundation::get_file_title(path)) != u"splash")
        files.push_back(path);
    return true;
}

std::u16string choice_key(const std::u16string& program_key)
{
    return std::u16string(foundation::hemlo_key) + u"\\" + program_key;
}

bool is_plain_title(const std::u16string& title)
{
    return title.find_first_of(u"/\\%") == std::u16string::npos;
}

std::u16string language_path(const std::u16string& title)
{
    return std::u16string(app_folder) + u"/" + title + u".lng";
}

std::u16string skin_path(const std::u16string& base, const std::u16string& title)
{
    return skin_folder(base) + u"/" + title + u".skin";
}

bool load_language_choice(Properties& properties, const std::u16string& program_key)
{
    // The three titles are worked out before the first load, so the registry and the system
    // language are asked even when the stored title succeeds. A failed load leaves the table as it
    // was, so the order of the list is the order of preference.
    for (const auto& title :
        {stored_title(program_key, language_value), system_language_name(), std::u16string(u"english")})
        if (language(properties).load(language_path(title)))
            return true;
    for (const auto& file : language_files())
        if (language(properties).load(file))
            return true;
    return false;
}

bool load_skin_choice(
    Properties& properties, const std::u16string& program_key, const std::u16string& base, int dots_per_inch)
{
    // load_skin replaces the current skin only on success, so a candidate that fails leaves
    // nothing behind for the next one to undo.
    for (const auto& title : {stored_title(program_key, skin_value), std::u16string(u"default")})
        if (properties.load_skin(skin_path(base, title), dots_per_inch))
            return true;
    for (const auto& file : skin_files(base))
        if (properties.load_skin(file, dots_per_inch))
            return true;
    return false;
}

bool has_several_languages()
{
    return language_files().size() > 1;
}

bool has_several_skins()
{
    return skin_files({}).size() > 1;
}

bool on_language_menu(Properties& properties, const std::u16string& command, std::vector<MenuItem>& items,
    const std::u16string& item_template, ChoiceChange& change)
{
    // The bare command "Language" fills the submenu and then falls through: it lacks the "#", so
    // the prefix test below fails and the result is false, meaning that nothing changed.
    if (command == language_value)
        append_choice_items(items, language_files(), u"Language#", language(properties).path(),
            ItemText::title, item_template);
    std::u16string title;
    if (!foundation::strip_prefix(command, u"Language#", title) || !is_plain_title(title))
        return false;
    std::u16string path = language_path(title);
    std::u16string previous = language(properties).path();
    // Choosing the language already loaded is no change and gives false without reading the file
    // again.
    if (path == previous || !language(properties).load(path))
        return false;
    change = {ChoiceChange::Kind::language, title, previous};
    return true;
}

bool on_skin_menu(Properties& properties, const std::u16string& command, std::vector<MenuItem>& items,
    const std::u16string& item_template, int dots_per_inch, ChoiceChange& change)
{
    if (command == skin_value)
        append_choice_items(
            items, skin_files({}), u"Skin#", properties.skin_path(), ItemText::translation, item_template);
    std::u16string title;
    if (!foundation::strip_prefix(command, u"Skin#", title) || !is_plain_title(title))
        return false;
    std::u16string path = skin_path({}, title);
    // Copied before the load, because a successful load_skin overwrites the path and apply_choice
    // needs the old one to return to.
    std::u16string previous = properties.skin_path();
    if (path == previous || !properties.load_skin(path, dots_per_inch))
        return false;
    change = {ChoiceChange::Kind::skin, title, previous};
    return true;
}

bool apply_choice(
    Properties& properties, const std::u16string& program_key, const ChoiceChange& change, int dots_per_inch)
{
    if (change.kind == ChoiceChange::Kind::none)
        return false;
    // The title is stored after the rebind succeeds, so a choice that the forms cannot bind over
    // is not picked up at the next start.
    if (rebind(properties)) {
        const char16_t* name = change.kind == ChoiceChange::Kind::skin ? skin_value : language_value;
        foundation::reg_write_string(choice_key(program_key), name, change.title);
        return true;
    }
    if (change.kind == ChoiceChange::Kind::language) {
        language(properties).load(change.previous_path);
        rebind(properties);
        return false;
    }
    // Both steps must succeed for the old skin to count as restored. If it does not load, or loads
    // but a listener throws, "default" is loaded and bound instead; the result is false in either
    // case, since the new choice was not kept.
    bool restored = properties.load_skin(change.previous_path, dots_per_inch) && rebind(properties);
    if (!restored && properties.load_skin(skin_path({}, u"default"), dots_per_inch))
        rebind(properties);
    return false;
}

bool bind_with_skin_fallback(
    Properties& properties, const std::u16string& base, int dots_per_inch, const std::function<void()>& bind)
{
    if (!properties.has_skin())
        return false;
    // May run bind several times, once for each skin that loads, so bind must cope with an earlier
    // run that threw halfway.
    auto try_bind = [&bind] {
        try {
            bind();
            return true;
        } catch (const pelkor::SkinError& error) {
            foundation::get_log() << "skin choice: binding failed: " << error.what() << "\n";
            return false;
        }
    };
    if (try_bind())
        return true;
    std::vector<std::u16string> candidates {skin_path(base, u"default")};
    for (const auto& file : skin_files(base))
        candidates.push_back(file);
    // Kept as a copy because the loop changes skin_path() with each skin it loads. The skin that
    // has just failed is skipped; when no candidate binds, the last one that loaded stays in the
    // properties.
    const std::u16string failed = properties.skin_path();
    for (const auto& path : candidates)
        if (!foundation::same_path(path, failed) && properties.load_skin(path, dots_per_inch) && try_bind())
            return true;
    return false;
}

} // namespace gui
