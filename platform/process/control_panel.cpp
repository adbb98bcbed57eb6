/*
 * Reads applet descriptors from the device's files and answers control-panel messages from them.
 * Loading maps the name to a host file, parses it into a free slot of a fixed table and returns
 * the slot's address as the module handle. The entry point got for that handle is a function made
 * for the slot's index, through which messages reach the parsed descriptor. Loads of one path
 * share a slot by a reference count, and one mutex guards the table throughout.
 */
#include "platform/process/control_panel.h"

#include "platform/fs/path_mapper.h"
#include "platform/gdi/icons.h"
#include "platform/host_settings.h"
#include "platform/never_destroyed.h"
#include "platform/process/launch_target.h"
#include "platform/state/system_metrics.h"
#include "platform/utf16.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view descriptor_header = "[controlpanel]";
constexpr std::string_view applet_header = "[applet]";
// Descriptors are small text files; a larger file is no descriptor.
constexpr std::uintmax_t largest_descriptor = 64 * 1024;

struct DescribedApplet {
    std::u16string name;
    std::u16string info;
    std::u16string help;
    std::string icon;
};

// Without a count line the number of applets is answered. A file with the header alone still makes
// a module, with no applets.
struct Descriptor {
    bool initialises = true;
    std::optional<LONG> count;
    std::vector<DescribedApplet> applets;
};

// A slot is free exactly when its reference count is 0.
struct Panel {
    // The folded CE path of the mapped file, the key by which a second load finds this slot.
    std::u16string path;
    // The folded file name without its extension, kept for the entry point's switch in the host
    // settings.
    std::u16string title;
    int references = 0;
    Descriptor descriptor;
};

struct PanelTable {
    std::mutex lock;
    // Slots must stay where they are: their addresses are the module handles and their indexes
    // pick the entry points.
    std::array<Panel, max_control_panels> panels;
};

PanelTable& table()
{
    static NeverDestroyed<PanelTable> instance;
    return *instance;
}

// Drops the carriage return of a CRLF file and trailing blanks. Leading blanks stay, so an
// indented header is not recognised.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The whole text must be a number: "24x" or an empty text gives none, and the applets are counted
// instead. A number beyond 32 bits is held to the range, so 5000000000 becomes 2147483647.
std::optional<LONG> parse_count(const std::string& text)
{
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

void apply(Descriptor& descriptor, const std::string& key, const std::string& value)
{
    // Until the first applet section the module's own keys count; after it they are ignored, as
    // applet keys are before it.
    if (descriptor.applets.empty()) {
        if (key == "init")
            descriptor.initialises = value != "fail";
        else if (key == "count")
            descriptor.count = parse_count(value);
        return;
    }
    auto& applet = descriptor.applets.back();
    if (key == "name")
        applet.name = utf8_to_utf16(value);
    else if (key == "info")
        applet.info = utf8_to_utf16(value);
    else if (key == "help")
        applet.help = utf8_to_utf16(value);
    else if (key == "icon")
        applet.icon = value;
}

std::optional<Descriptor> read_descriptor(const fs::path& host)
{
    std::error_code error;
    // On an error file_size gives the largest value of its type, which fails the size test too.
    if (!fs::is_regular_file(host, error) || fs::file_size(host, error) > largest_descriptor)
        return std::nullopt;
    std::ifstream in(host, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || trimmed(line) != descriptor_header)
        return std::nullopt;
    Descriptor descriptor;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line == applet_header) {
            descriptor.applets.emplace_back();
            continue;
        }
        // The first equals sign splits, so "name=A=B" gives the name "A=B"; a line without one is
        // skipped.
        auto eq = line.find('=');
        if (eq != std::string::npos)
            apply(descriptor, line.substr(0, eq), line.substr(eq + 1));
    }
    return descriptor;
}

// "\Windows\CplMain.cpl" gives "cplmain", so the settings are asked under one spelling whatever
// case the caller used.
std::u16string file_title(std::u16string_view path)
{
    auto slash = path.find_last_of(u"\\/");
    auto name = fold_case(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    auto dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

// A missing setting counts as on, and nothing but the exact text "off" switches a module or
// function off.
bool switched_off(const std::u16string& title, std::string_view function = {})
{
    std::string key = "module." + utf16_to_utf8(title);
    if (!function.empty())
        key += "." + std::string(function);
    return host_setting_or(key, "on") == "off";
}

// Compares addresses instead of following the handle, so one that is no loaded slot gives null.
// The caller must hold the table's lock for as long as it uses the result.
Panel* panel_of(PanelTable& t, HMODULE module)
{
    for (auto& panel : t.panels)
        if (reinterpret_cast<HMODULE>(&panel) == module && panel.references > 0)
            return &panel;
    return nullptr;
}

// With a capacity of 32, a text of 31 units gets its terminator at index 31, and one of 40 is cut
// to 32 with none.
void copy_field(WCHAR* field, std::size_t capacity, const std::u16string& text)
{
    const std::size_t n = std::min(text.size(), capacity);
    std::copy_n(text.begin(), n, field);
    if (n < capacity)
        field[n] = 0;
}

// Answers 0 when the record is filled and 1 when it is refused. The count line can promise more
// applets than there are: with count=24 and two sections, index 2 is refused.
LONG inquire(const Panel& panel, LPARAM index, LPARAM record)
{
    auto* info = reinterpret_cast<NEWCPLINFO*>(record);
    const auto& applets = panel.descriptor.applets;
    // The size is tested before anything is written, so a shorter record is not overrun. A
    // negative index must be refused before the cast turns it into a huge one.
    if (!info || info->dwSize < sizeof(NEWCPLINFO) || index < 0
        || static_cast<std::size_t>(index) >= applets.size())
        return 1;
    const auto& applet = applets[static_cast<std::size_t>(index)];
    info->dwFlags = 0;
    info->dwHelpContext = 0;
    info->hIcon = applet.icon.empty()
        ? nullptr
        : open_image_icon(applet.icon, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    copy_field(info->szName, CPL_NAME_LENGTH, applet.name);
    copy_field(info->szInfo, CPL_INFO_LENGTH, applet.info);
    copy_field(info->szHelpFile, CPL_HELP_LENGTH, applet.help);
    return 0;
}

LONG serve(std::size_t slot, UINT message, LPARAM first, LPARAM second)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    const Panel& panel = t.panels[slot];
    // An entry point kept after the last free still lands here, and an empty slot answers 0.
    if (panel.references == 0)
        return 0;
    switch (message) {
    case CPL_INIT:
        return panel.descriptor.initialises ? 1 : 0;
    case CPL_GETCOUNT:
        return panel.descriptor.count.value_or(static_cast<LONG>(panel.descriptor.applets.size()));
    case CPL_NEWINQUIRE:
        return inquire(panel, first, second);
    default:
        return 0;
    }
}

// Every slot has an entry point of its own, since the caller passes nothing that tells one
// loaded module from another.
template<std::size_t slot> LONG slot_entry(HWND, UINT message, LPARAM first, LPARAM second)
{
    return serve(slot, message, first, second);
}

template<std::size_t... slots>
constexpr std::array<APPLET_PROC, sizeof...(slots)> make_entries(std::index_sequence<slots...>)
{
    return {&slot_entry<slots>...};
}

// Entry i serves slot i, so this array and the panel table must have the same length and order.
constexpr auto entries = make_entries(std::make_index_sequence<max_control_panels>());

HMODULE fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

} // namespace

bool is_control_panel_name(std::u16string_view name)
{
    // The name needs something before the extension: "a.cpl" passes and ".cpl" alone does not.
    return name.size() > 4 && equal_ignoring_case(name.substr(name.size() - 4), u".cpl");
}

HMODULE load_control_panel(std::u16string_view name)
{
    std::u16string ce_path(name);
    if (ce_path.find_first_of(u"\\/") == std::u16string::npos)
        ce_path = u"\\Windows\\" + ce_path;
    auto mapped = map_ce_path(ce_path);
    const std::u16string title = file_title(ce_path);
    // The switch is asked before the table is searched, so a module switched off cannot be loaded
    // again even while it is held.
    if (!mapped || !mapped->exists || switched_off(title))
        return fail(ERROR_MOD_NOT_FOUND);
    // The key comes from the mapped host file, not from the name given, so spellings that map to
    // the same file share one module.
    const std::u16string key = fold_case(ce_path_of(mapped->host));
    auto& t = table();
    std::lock_guard guard(t.lock);
    // A module already loaded is shared without reading its file again; an edited descriptor shows
    // after the last reference is freed.
    for (auto& panel : t.panels) {
        if (panel.references > 0 && panel.path == key) {
            ++panel.references;
            return reinterpret_cast<HMODULE>(&panel);
        }
    }
    auto free_slot = std::find_if(
        t.panels.begin(), t.panels.end(), [](const Panel& panel) { return panel.references == 0; });
    if (free_slot == t.panels.end())
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    // The lock is still held, so no other load can take the slot found. The slot is written after
    // the parse succeeds, which leaves it free when the file is refused.
    auto descriptor = read_descriptor(mapped->host);
    if (!descriptor)
        return fail(ERROR_BAD_EXE_FORMAT);
    *free_slot = Panel {key, title, 1, std::move(*descriptor)};
    return reinterpret_cast<HMODULE>(&*free_slot);
}

bool is_control_panel(HMODULE module)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    return panel_of(t, module) != nullptr;
}

FARPROC control_panel_entry(HMODULE module, std::u16string_view name)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    Panel* panel = panel_of(t, module);
    if (!panel || name != u"CPlApplet" || switched_off(panel->title, "CPlApplet")) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // The slot's distance from the start of the table is its index, and so picks its own entry
    // point.
    return reinterpret_cast<FARPROC>(entries[static_cast<std::size_t>(panel - t.panels.data())]);
}

BOOL free_control_panel(HMODULE module)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    Panel* panel = panel_of(t, module);
    if (!panel) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The last free empties the slot for reuse, so the same handle and entry point can later stand
    // for another module.
    if (--panel->references == 0)
        *panel = Panel {};
    return TRUE;
}

} // namespace platform
