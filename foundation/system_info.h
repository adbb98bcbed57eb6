#pragma once

// Small queries of the device that several parts need, and the two ways the system starts
// other programs.

#include <string>

namespace foundation {

struct DisplayMetrics {
    int width = 0;
    int height = 0;
    struct {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    } screen;
    int orientation = 0; // 0 to 3
    int dpi = 0; // vertical dots per inch
};

DisplayMetrics get_display_metrics();
// Width, height, orientation and dots per inch; the rectangle follows from them.
bool same_display_metrics(const DisplayMetrics& a, const DisplayMetrics& b);

// "v=1&OSmajor=...": the device description of the device log.
std::u16string device_info_query();
std::u16string oem_name();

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

// Opens the file (a path with forward slashes and perhaps a macro) with the parameters.
bool execute_file(const std::u16string& file, const std::u16string& parameters);
void open_url(const std::u16string& url);

// Whether "InstallDir" under HKEY_LOCAL_MACHINE\Software\Apps\<key> holds the executable; the
// out path then ends in it. Without the value the out path is left unchanged.
bool is_app_installed(
    const std::u16string& program_key, const std::u16string& executable, std::u16string& path);

} // namespace foundation
