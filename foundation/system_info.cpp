/*
 * Answers questions about the device and launches programs through the shell. device_info_query
 * strings version, memory, screen, storage card and maker data into one query text, using the
 * metrics and name functions that can also be called alone. The language lookup goes through a
 * table built once and indexed by primary language id. execute_file and open_url share one launch
 * helper, and is_app_installed combines a registry value with a file check.
 */
#include "foundation/system_info.h"

#include "foundation/file_info.h"
#include "foundation/find_files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/strings.h"
#include "platform/display/display_kit.h"
#include "platform/fs/volumes.h"
#include "platform/gdi/gdi.h"
#include "platform/handles.h"
#include "platform/process/shell_execute.h"
#include "platform/state/locale.h"
#include "platform/state/system_info.h"

#include <algorithm>
#include <array>

namespace foundation {

using namespace platform;

namespace {

void put_number(std::u16string& text, const char* label, long long value)
{
    append_narrow_text(text, label);
    append_narrow_text(text, std::to_string(value).c_str());
}

// The fraction is cut off, not rounded: 1572864 bytes are 1.5 megabytes and give 1.
int megabytes(unsigned long long bytes)
{
    return static_cast<int>(static_cast<double>(bytes) * (1.0 / 1024) * (1.0 / 1024));
}

void put_storage_cards(std::u16string& text)
{
    DriveCollector cards;
    find_drives(cards);
    for (std::size_t i = 0; i < cards.drives.size(); ++i) {
        ULARGE_INTEGER free_to_caller, total, total_free;
        // A card whose space cannot be read is left out but keeps its number, so if the first of
        // two fails the card fields begin with "&card1=". The path is expanded for the system call
        // only; the report shows it as collected.
        if (!GetDiskFreeSpaceEx(expand_path(cards.drives[i]).c_str(), &free_to_caller, &total, &total_free))
            continue;
        std::string card = "&card" + std::to_string(i);
        append_narrow_text(text, (card + "=").c_str());
        append_string(text, cards.drives[i]);
        put_number(text, (card + "total=").c_str(), megabytes(total.QuadPart));
        put_number(text, (card + "free=").c_str(), megabytes(free_to_caller.QuadPart));
    }
}

SHELLEXECUTEINFO open_record(const std::u16string& file, const std::u16string& parameters)
{
    SHELLEXECUTEINFO info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    // The record only points into the two strings, so they must outlive its use; shell_open's
    // arguments live until the launch call has returned.
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = 1; // SW_SHOWNORMAL
    return info;
}

// Launches through the shell and lets go of the process at once: nobody waits for it.
bool shell_open(const std::u16string& file, const std::u16string& parameters)
{
    SHELLEXECUTEINFO info = open_record(file, parameters);
    bool started = ShellExecuteEx(&info) != FALSE;
    // The mask set in open_record asks for a process handle that the caller must close. It can be
    // null even after a successful start, when no new process was created.
    if (info.hProcess)
        CloseHandle(info.hProcess);
    return started;
}

} // namespace

DisplayMetrics get_display_metrics()
{
    // A null window gives the device context of the whole screen; it is borrowed and must go back
    // through ReleaseDC once the capabilities are read.
    HDC screen = GetDC(nullptr);
    DisplayMetrics metrics;
    metrics.dpi = GetDeviceCaps(screen, LOGPIXELSY);
    metrics.height = GetDeviceCaps(screen, VERTRES);
    metrics.width = GetDeviceCaps(screen, HORZRES);
    metrics.screen = {0, 0, metrics.width, metrics.height};
    // A failed orientation query reads as the upright screen.
    metrics.orientation = std::max(0, Display::orientation());
    ReleaseDC(nullptr, screen);
    return metrics;
}

bool same_display_metrics(const DisplayMetrics& a, const DisplayMetrics& b)
{
    // The screen rectangle needs no test because get_display_metrics derives it from width and
    // height.
    return a.width == b.width && a.height == b.height && a.orientation == b.orientation && a.dpi == b.dpi;
}

std::u16string oem_name()
{
    std::array<char16_t, 1024> buffer {};
    // A failed query gives an empty name, and device_info_query then writes "&OEM=" with nothing
    // after it.
    if (!SystemParametersInfo(SPI_GETOEMINFO, 1024, buffer.data(), 0))
        return {};
    return buffer.data();
}

std::u16string device_info_query()
{
    std::u16string text = u"v=1";
    OSVERSIONINFO version;
    GetVersionEx(&version);
    put_number(text, "&OSmajor=", version.dwMajorVersion);
    put_number(text, "&OSminor=", version.dwMinorVersion);
    put_number(text, "&OSbuild=", version.dwBuildNumber);
    put_number(text, "&OSplatform=", version.dwPlatformId);
    append_narrow_text(text, "&OSname=");
    append_text(text, version.szCSDVersion);

    MEMORYSTATUS memory;
    GlobalMemoryStatus(&memory);
    // Shifting by 20 bits divides by 1048576, so 134217728 bytes become 128 and a part of a
    // megabyte is dropped.
    put_number(text, "&RAMtotal=", memory.dwTotalPhys >> 20);
    put_number(text, "&RAMfree=", memory.dwAvailPhys >> 20);

    DisplayMetrics metrics = get_display_metrics();
    put_number(text, "&sx=", metrics.width);
    put_number(text, "&sy=", metrics.height);
    put_number(text, "&dpi=", metrics.dpi);

    put_storage_cards(text);

    append_narrow_text(text, "&OEM=");
    append_string(text, oem_name());
    std::array<char16_t, 1024> buffer {};
    if (SystemParametersInfo(SPI_GETPLATFORMTYPE, 1024, buffer.data(), 0)) {
        append_narrow_text(text, "&PFtype=");
        append_text(text, buffer.data());
    }
    return text;
}

const LanguageRow* build_language_table()
{
    // The lambda runs once, on the first call, and the static array lives until the program ends,
    // so the returned pointer stays good.
    static const std::array<LanguageRow, language_rows> table = [] {
        std::array<LanguageRow, language_rows> rows {};
        struct Named {
            int id;
            const char* code;
            const char* name;
        };
        static const Named named[] = {
            {0x01, "AR", "ARABIC"},
            {0x02, "BG", "BULGARIAN"},
            {0x03, "CA", "CATALAN"},
            {0x04, "ZH", "CHINESE"},
            {0x05, "CS", "CZECH"},
            {0x06, "DA", "DANISH"},
            {0x07, "DE", "GERMAN"},
            {0x08, "EL", "GREEK"},
            {0x09, "EN", "ENGLISH"},
            {0x0A, "ES", "SPANISH"},
            {0x0B, "FI", "FINNISH"},
            {0x0C, "FR", "FRENCH"},
            {0x0D, "HE", "HEBREW"},
            {0x0E, "HU", "HUNGARIAN"},
            {0x0F, "IS", "ICELANDIC"},
            {0x10, "IT", "ITALIAN"},
            {0x11, "JA", "JAPANESE"},
            {0x12, "KO", "KOREAN"},
            {0x13, "NL", "DUTCH"},
            {0x14, "NO", "NORWEGIAN"},
            {0x15, "PL", "POLISH"},
            {0x16, "PT", "PORTUGUESE"},
            {0x18, "RO", "ROMANIAN"},
            {0x19, "RU", "RUSSIAN"},
            {0x1A, "HR", "CROATIAN"},
            {0x1B, "SK", "SLOVAK"},
            {0x1C, "SQ", "ALBANIAN"},
            {0x1D, "SV", "SWEDISH"},
            {0x1E, "TH", "THAI"},
            {0x1F, "TR", "TURKISH"},
            {0x20, "UR", "URDU"},
            {0x21, "ID", "INDONESIAN"},
            {0x22, "UK", "UKRAINIAN"},
            {0x23, "BE", "BYELORUSSIAN"},
            {0x24, "SL", "SLOVENIAN"},
            {0x25, "ET", "ESTONIAN"},
            {0x26, "", "LATVIAN"},
            {0x27, "LT", "LITHUANIAN"},
            {0x29, "FA", "PERSIAN"},
            {0x2A, "VI", "VIETNAMESE"},
            {0x2B, "HY", "ARMENIAN"},
            {0x2C, "AZ", "AZERBAIJANI"},
            {0x2D, "EU", "BASQUE"},
            {0x2F, "MK", "MACEDONIAN"},
            {0x36, "AF", "AFRIKAANS"},
            {0x37, "KA", "GEORGIAN"},
            {0x38, "FO", "FAROESE"},
            {0x39, "HI", "HINDI"},
            {0x3E, "MS", "MALAY"},
            {0x3F, "KK", "KAZAKH"},
            {0x41, "SW", "SWAHILI"},
            {0x43, "UZ", "UZBEK"},
            {0x44, "TT", "TATAR"},
            {0x45, "", "BENGALI"},
            {0x46, "PA", "PUNJABI"},
            {0x47, "GU", "GUJARATI"},
            {0x48, "OR", "ORIYA"},
            {0x49, "TA", "TAMIL"},
            {0x4A, "TE", "TELUGU"},
            {0x4B, "KN", "KANNADA"},
            {0x4C, "ML", "MALAYALAM"},
            {0x4D, "AS", "ASSAMESE"},
            {0x4E, "MR", "MARATHI"},
            {0x4F, "SA", "SANSKRIT"},
            {0x59, "SD", "SINDHI"},
            {0x60, "KS", "KASHMIRI"},
            {0x61, "NE", "NEPALI"},
        };
        // The id is the index, so language_rows must be greater than the highest id listed, 0x61.
        // Ids without an entry keep a null name, which the lookup takes as unknown.
        for (const auto& row : named) {
            rows[row.id].code[0] = row.code[0];
            // An empty code has only its terminator, so its second character is not read but set
            // to 0.
            rows[row.id].code[1] = row.code[0] ? row.code[1] : 0;
            rows[row.id].name = row.name;
        }
        return rows;
    }();
    return table.data();
}

void get_system_language_name(std::u16string& name, std::u16string* code)
{
    static const LanguageRow* table = build_language_table();
    // The low ten bits are the primary language and the rest the regional variant: 0x0409 becomes
    // 0x009, so every kind of English finds the same row.
    int id = GetUserDefaultLangID() & 0x3FF;
    name.clear();
    if (code)
        code->clear();
    if (id >= language_rows || !table[id].name)
        return;
    bytes_to_wide(table[id].name, std::char_traits<char>::length(table[id].name), name);
    if (code)
        bytes_to_wide(table[id].code, std::char_traits<char>::length(table[id].code), *code);
}

bool execute_file(const std::u16string& file, const std::u16string& parameters)
{
    std::u16string path = expand_path(file);
    get_log() << "execute_file(" << path << "} {" << parameters << ")\n";
    return shell_open(path, parameters);
}

void open_url(const std::u16string& url)
{
    // The address travels as the browser's parameter, and a failed start is not reported to the
    // caller.
    shell_open(u"iexplore.exe", url);
}

bool is_app_installed(
    const std::u16string& program_key, const std::u16string& executable, std::u16string& path)
{
    std::u16string folder;
    if (!reg_read_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\" + program_key, u"InstallDir", folder))
        return false;
    // An empty folder would turn into a path at the device root, so it counts as not installed.
    if (folder.empty())
        return false;
    // `path` is set before the file check, so it can hold a path even when the result is false;
    // without a registry folder it stays untouched.
    path = folder + u"\\" + executable;
    return FileInfo(path).exists();
}

} // namespace foundation
