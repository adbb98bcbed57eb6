/*
 * Gives the shell its logging, path, registry and file helpers. Log text in any form ends in the
 * narrow log(), which hands it to an installed sink or else to stderr; one lock guards both the
 * sink and the writing. The file functions pass their paths through expand_path(), so callers may
 * use macros and forward slashes. The registry functions each open their own key and report
 * failure by an empty optional, false or the caller's fallback.
 */
#include "gui/shell/shell_support.h"

#include "foundation/strings.h"
#include "platform/fs/files.h"
#include "platform/fs/find_file.h"
#include "platform/handles.h"
#include "platform/process/module_path.h"
#include "platform/registry/registry.h"
#include "platform/state/clock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace gui::shell {

namespace {

std::atomic<bool> log_enabled {false};
std::mutex sink_lock;
// Built on first use, so the sink exists even if something logs before this file's globals are set
// up.
LogSink& sink()
{
    static LogSink installed;
    return installed;
}

// Registry keys are opened, used and closed on every call; nothing is cached.
class RegistryKey {
public:
    explicit RegistryKey(const std::u16string& path)
    {
        // Creates the key when it is missing, so a mere read can leave an empty key behind. On
        // failure get() gives null, which callers must test.
        if (platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                platform::KEY_ALL_ACCESS, nullptr, &key, nullptr)
            != platform::ERROR_SUCCESS)
            key = nullptr;
    }
    ~RegistryKey()
    {
        if (key != nullptr)
            platform::RegCloseKey(key);
    }
    // Not copyable, since two owners would close the same handle twice.
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    platform::HKEY get() const { return key; }

private:
    platform::HKEY key = nullptr;
};

} // namespace

bool is_log_enabled()
{
    return log_enabled.load();
}

void set_log_enabled(bool enabled)
{
    log_enabled.store(enabled);
}

void set_log_sink(LogSink installed)
{
    std::lock_guard guard(sink_lock);
    sink() = std::move(installed);
}

// An installed sink gets the text whether or not logging is enabled; the flag governs stderr only.
// The sink runs with the lock held and the mutex is not recursive, so a sink must not call log()
// or set_log_sink().
void log(std::string_view text)
{
    std::lock_guard guard(sink_lock);
    if (sink())
        sink()(text);
    else if (log_enabled.load())
        std::fwrite(text.data(), 1, text.size(), stderr);
}

void log(std::u16string_view text)
{
    log(foundation::to_narrow(std::u16string(text)));
}

void log_ticked(std::string_view text)
{
    // No space is put after the ticks, so the text has to bring its own.
    log(std::to_string(platform::GetTickCount()) + std::string(text));
}

void gluck(std::string_view message, std::string_view place)
{
    log("Gluck: " + std::string(message) + " at " + std::string(place) + "\n");
    // _Exit() runs no destructors or exit handlers and need not flush streams, so this is done by
    // hand.
    std::fflush(stderr);
    std::_Exit(0);
}

std::u16string app_path()
{
    return u"\\Program Files\\Corvane";
}

std::u16string app_name()
{
    return file_title(platform::program_file_name());
}

// The path macro counts only at the start, the name macro anywhere. Slashes are turned last, so
// those from replaced text are covered too: in a program called demo.exe, "/Temp/%app_name%.zip"
// becomes "\Temp\demo.zip".
std::u16string expand_path(std::u16string_view path)
{
    std::u16string text(path);
    static constexpr std::u16string_view app_path_macro = u"%app_path%";
    if (foundation::has_prefix(text, app_path_macro))
        text = app_path() + text.substr(app_path_macro.size());
    text = foundation::replace_all(text, u"%app_name%", app_name());
    for (char16_t& unit : text)
        if (unit == u'/')
            unit = u'\\';
    return text;
}

std::u16string file_title(std::u16string_view path)
{
    // The folder is cut off before the dot is looked for, so a dot in a folder name does no harm.
    // Only the last extension goes: "a.b/menu.tar.gz" gives "menu.tar".
    auto slash = path.find_last_of(u"/\\");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string hemlo_key(std::u16string_view program_key)
{
    std::u16string key = u"Software\\Hemlo";
    // An empty program key gives the common root key, without a trailing backslash.
    if (!program_key.empty())
        key += u"\\" + std::u16string(program_key);
    return key;
}

std::optional<std::u16string> read_registry_string(const std::u16string& key, const std::u16string& name)
{
    RegistryKey opened(key);
    if (opened.get() == nullptr)
        return std::nullopt;
    platform::DWORD type = 0;
    platform::DWORD size = 0;
    // The first query asks only for type and size; a value that is not REG_SZ counts as missing.
    if (platform::RegQueryValueEx(opened.get(), name.c_str(), nullptr, &type, nullptr, &size)
            != platform::ERROR_SUCCESS
        || type != platform::REG_SZ)
        return std::nullopt;
    // One unit more than stored, zero-filled, so a value saved without a terminator still ends in
    // one. "abc" with its terminator takes 8 bytes and gets 5 units.
    std::u16string value(size / 2 + 1, u'\0');
    size = static_cast<platform::DWORD>(value.size() * 2);
    if (platform::RegQueryValueEx(opened.get(), name.c_str(), nullptr, &type,
            reinterpret_cast<platform::BYTE*>(value.data()), &size)
        != platform::ERROR_SUCCESS)
        return std::nullopt;
    // Cuts at the first zero, so the terminator does not become part of the string: the 5 units of
    // "abc" shrink to 3.
    value.resize(value.find(u'\0') == std::u16string::npos ? size / 2 : value.find(u'\0'));
    return value;
}

bool write_registry_string(const std::u16string& key, const std::u16string& name, const std::u16string& value)
{
    RegistryKey opened(key);
    // The size is in bytes and includes the terminator, as REG_SZ expects: "abc" is written as 8.
    return opened.get() != nullptr
        && platform::RegSetValueEx(opened.get(), name.c_str(), 0, platform::REG_SZ,
               reinterpret_cast<const platform::BYTE*>(value.c_str()),
               static_cast<platform::DWORD>((value.size() + 1) * 2))
        == platform::ERROR_SUCCESS;
}

// The fallback covers a key that does not open, a missing value, one of another type and one too
// large for four bytes.
platform::DWORD read_registry_dword(const std::u16string& key, const std::u16string& name, platform::DWORD fallback)
{
    RegistryKey opened(key);
    platform::DWORD value = 0;
    platform::DWORD type = 0;
    platform::DWORD size = sizeof value;
    if (opened.get() == nullptr
        || platform::RegQueryValueEx(
               opened.get(), name.c_str(), nullptr, &type, reinterpret_cast<platform::BYTE*>(&value), &size)
            != platform::ERROR_SUCCESS
        || type != platform::REG_DWORD)
        return fallback;
    return value;
}

bool write_registry_dword(const std::u16string& key, const std::u16string& name, platform::DWORD value)
{
    RegistryKey opened(key);
    return opened.get() != nullptr
        && platform::RegSetValueEx(opened.get(), name.c_str(), 0, platform::REG_DWORD,
               reinterpret_cast<const platform::BYTE*>(&value), sizeof value)
        == platform::ERROR_SUCCESS;
}

std::vector<std::u16string> find_files(const std::u16string& folder, std::u16string_view pattern)
{
    std::vector<std::u16string> found;
    std::u16string search = expand_path(folder) + u"\\" + std::u16string(pattern);
    platform::WIN32_FIND_DATA data;
    platform::HANDLE find = platform::FindFirstFile(search.c_str(), &data);
    if (find == platform::INVALID_HANDLE_VALUE)
        return found;
    do {
        // Folders are skipped. The result keeps the folder as the caller wrote it, macros
        // included, which read_file() can expand again.
        if ((data.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0)
            found.push_back(folder + u"/" + std::u16string(data.cFileName));
    } while (platform::FindNextFile(find, &data));
    platform::FindClose(find);
    return found;
}

// Gives the whole file or nothing: a short read counts as a failure.
std::optional<std::vector<std::uint8_t>> read_file(const std::u16string& path)
{
    std::u16string expanded = expand_path(path);
    platform::HANDLE file = platform::CreateFile(expanded.c_str(), platform::GENERIC_READ,
        platform::FILE_SHARE_READ, nullptr, platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == platform::INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(platform::GetFileSize(file, nullptr));
    platform::DWORD read = 0;
    // An empty file is a success with no bytes, and ReadFile() is not called for it.
    bool ok = bytes.empty()
        || (platform::ReadFile(file, bytes.data(), static_cast<platform::DWORD>(bytes.size()), &read, nullptr)
            && read == bytes.size());
    // Closed before the result is tested, so a failed read releases the handle too.
    platform::CloseHandle(file);
    if (!ok)
        return std::nullopt;
    return bytes;
}

} // namespace gui::shell
