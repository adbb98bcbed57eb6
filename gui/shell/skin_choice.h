#pragma once

// Which skin and language are loaded at start, with their fallbacks, and the two submenus
// through which the user switches them. The choice is kept under
// "HKEY_CURRENT_USER\Software\Hemlo\" + program key as "Skin" and "Language".

#include "foundation/find_files.h"
#include "gui/shell/menu_item.h"
#include "gui/skin/properties.h"

#include <functional>
#include <string>
#include <vector>

namespace gui {

// Keeps every found skin except the one titled "splash", which is not a skin to choose.
class SkinFileCollector final : public foundation::FindVisitor {
public:
    bool on_file(const std::u16string& path) override;
    std::vector<std::u16string> files;
};

// The registry key of a program's choices.
std::u16string choice_key(const std::u16string& program_key);

// A stored title is used only when it is a bare file title: one holding a separator or a path
// macro could point the loader anywhere.
bool is_plain_title(const std::u16string& title);

std::u16string language_path(const std::u16string& title);
std::u16string skin_path(const std::u16string& base, const std::u16string& title);

// The stored language, the system's, "english", then any "*.lng"; false when none loads.
bool load_language_choice(Properties& properties, const std::u16string& program_key);
// The stored skin, "default", then any other skin of base + "/skins/bin"; an empty base is
// "%app_path%".
bool load_skin_choice(
    Properties& properties, const std::u16string& program_key, const std::u16string& base, int dots_per_inch);

bool has_several_languages();
bool has_several_skins();

// A choice made in a submenu that is loaded but not yet kept: the forms must rebind over it
// first (apply_choice), and only then is it written to the registry.
struct ChoiceChange {
    enum class Kind { none, skin, language };
    Kind kind = Kind::none;
    std::u16string title;
    // What the program comes back to when the forms cannot bind over the new choice.
    std::u16string previous_path;
};

// For the command "Language" (or "Skin") the entries of the submenu are appended to the items;
// for "Language#" + title (or "Skin#" + title) that language (or skin) is loaded. True when it
// changed; the change is then described in `change` for apply_choice.
bool on_language_menu(Properties& properties, const std::u16string& command, std::vector<MenuItem>& items,
    const std::u16string& item_template, ChoiceChange& change);
bool on_skin_menu(Properties& properties, const std::u16string& command, std::vector<MenuItem>& items,
    const std::u16string& item_template, int dots_per_inch, ChoiceChange& change);

// Makes every skin listener rebind over the changed choice. When a listener cannot (a skin
// exception: a node the forms need is missing), the previous skin or language comes back (or
// "default" when the previous skin cannot be loaded either) and the listeners rebind over it.
// The registry value is written only when the new choice bound. True when it did.
bool apply_choice(
    Properties& properties, const std::u16string& program_key, const ChoiceChange& change, int dots_per_inch);

// Runs `bind` over the loaded skin; when it raises a skin exception the "default" skin and then
// every other skin of base + "/skins/bin" is loaded and `bind` tried again. False when no skin
// binds, or when no skin was loaded to begin with.
bool bind_with_skin_fallback(
    Properties& properties, const std::u16string& base, int dots_per_inch, const std::function<void()>& bind);

} // namespace gui
