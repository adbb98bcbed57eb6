#pragma once

// The user's language by name and code, from the table of primary language ids.

#include <string>

namespace foundation {

// The upper-case English name and two-letter code of the user's language; both empty for a
// language the table does not name. `code` may be null.
void get_system_language_name(std::u16string& name, std::u16string* code);

struct LanguageRow {
    char code[4];
    const char* name;
};
// The table by primary language id, 0 to 0x61.
inline constexpr int language_rows = 0x62;
const LanguageRow* build_language_table();

} // namespace foundation
