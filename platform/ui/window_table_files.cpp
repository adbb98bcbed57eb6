/*
 * Turns a process's window entries into the bytes of its table file and back, and finds and
 * removes the files that processes leave. A table is a flat run of fields with no names or
 * padding, so encode and read_table must keep the same fields, widths and order. The writer's
 * start time goes in ahead of the entries, and a reader compares it with that of the running
 * process before it takes any entry. File names carry the process id, which pid_in_name reads
 * back.
 */
#include "platform/ui/window_table_files.h"

#include "platform/counted_change.h"
#include "platform/device_root.h"
#include "platform/fs/host_folder.h"
#include "platform/private_file.h"
#include "platform/process/process_alive.h"
#include "platform/runtime_folder.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t table_magic = 0x54575643; // "CVWT"
constexpr std::string_view table_state = "windows";

class Bytes {
public:
    template<typename T> void put(T value)
    {
        data.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // The length goes first and counts UTF-16 units, not bytes: "ab" takes 4 + 4 bytes.
    void put_text(const std::u16string& text)
    {
        put(static_cast<std::uint32_t>(text.size()));
        data.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
    std::string data;
};

class Parser {
public:
    explicit Parser(std::string_view data)
        : data(data)
    {
    }
    template<typename T> bool get(T& value)
    {
        // The offset never passes the end of the data, so the subtraction cannot wrap.
        if (data.size() - offset < sizeof value)
            return false;
        std::memcpy(&value, data.data() + offset, sizeof value);
        offset += sizeof value;
        return true;
    }
    bool get_text(std::u16string& text)
    {
        // The bytes left are halved rather than the length doubled, so no length read from a file
        // can overflow the check: with 7 bytes left, 3 units pass and 4 are refused before
        // anything is allocated.
        std::uint32_t length = 0;
        if (!get(length) || (data.size() - offset) / 2 < length)
            return false;
        text.resize(length);
        std::memcpy(text.data(), data.data() + offset, length * 2ull);
        offset += length * 2ull;
        return true;
    }

private:
    std::string_view data;
    std::size_t offset = 0;
};

fs::path table_dir()
{
    return runtime_folder("windows");
}

// The process id of a name made of a prefix, the id and a suffix ("ui-<pid>.sock").
std::optional<DWORD> pid_in_name(std::string_view name, std::string_view prefix, std::string_view suffix)
{
    // The name must be longer than prefix and suffix together, so that at least one character is
    // left for the id: "ui-12.sock" has 10 characters, 3 and 5 go, and "12" remains.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    DWORD pid = 0;
    // The number must fill the whole rest: "12a" stops early and is refused, as is a number too
    // large for a DWORD.
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // No process has the id 0.
    if (error != std::errc {} || end != name.data() + name.size() || pid == 0)
        return std::nullopt;
    return pid;
}

std::string encode(const std::vector<TableEntry>& entries)
{
    Bytes bytes;
    bytes.put(table_magic);
    bytes.put(running_process_start(getpid()).value_or(0));
    bytes.put(static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        bytes.put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry.hwnd)));
        bytes.put(entry.thread_id);
        bytes.put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry.parent)));
        bytes.put(static_cast<std::uint8_t>(entry.visible ? 1 : 0));
        bytes.put(entry.stamp);
        bytes.put_text(entry.class_name);
        bytes.put_text(entry.title);
    }
    return std::move(bytes.data);
}

} // namespace

// The name must keep the form that remove_files_of_dead_processes looks for, or sockets left
// behind would not be found.
fs::path window_socket_file(DWORD pid)
{
    return runtime_dir() / ("ui-" + std::to_string(pid) + ".sock");
}

fs::path table_file(DWORD pid)
{
    return table_dir() / (std::to_string(pid) + ".tab");
}

fs::path table_change_counter(const fs::path& runtime)
{
    return CountedChange::counter_file(runtime, table_state);
}

bool write_own_table(const fs::path& path, const std::vector<TableEntry>& entries)
{
    // Encoded first, so that the counted change spans only the writing of the file.
    const std::string bytes = encode(entries);
    CountedChange change(runtime_dir(), table_state);
    return write_private_file(path, bytes);
}

void remove_own_table(const fs::path& path)
{
    // Kept from the start: the process may point at another root by now.
    CountedChange change(path.parent_path().parent_path(), table_state);
    std::error_code error;
    fs::remove(path, error);
}

std::vector<DWORD> listing_processes()
{
    std::vector<DWORD> result;
    for (const auto& file : host_folder_entries(table_dir()))
        if (auto pid = pid_in_name(file.path().filename().string(), "", ".tab"))
            result.push_back(*pid);
    return result;
}

std::optional<std::vector<TableEntry>> read_table(DWORD pid)
{
    // A file that cannot be opened reads as empty, and the first get then fails.
    std::ifstream in(table_file(pid), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parser parser(data);
    std::uint32_t magic = 0;
    std::uint64_t start_time = 0;
    if (!parser.get(magic) || magic != table_magic || !parser.get(start_time))
        return std::nullopt;
    // An id with no running process gives an empty optional, which equals no start time, so that
    // case ends here too.
    if (running_process_start(static_cast<pid_t>(pid)) != start_time)
        return std::nullopt;
    std::vector<TableEntry> entries;
    std::uint32_t count = 0;
    if (!parser.get(count))
        return std::nullopt;
    // The count reserves nothing: one larger than the file holds ends at the first field that is
    // missing, and the entries read so far are dropped.
    for (std::uint32_t i = 0; i < count; ++i) {
        TableEntry entry;
        std::uint64_t hwnd = 0, parent = 0;
        std::uint8_t visible = 0;
        if (!parser.get(hwnd) || !parser.get(entry.thread_id) || !parser.get(parent) || !parser.get(visible)
            || !parser.get(entry.stamp) || !parser.get_text(entry.class_name)
            || !parser.get_text(entry.title))
            return std::nullopt;
        entry.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd));
        entry.parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(parent));
        entry.visible = visible != 0;
        entry.pid = pid;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void forget_process(DWORD pid)
{
    // With an error code, remove does not throw on a failure, and a file that is already gone is
    // no error.
    std::error_code error;
    fs::remove(table_file(pid), error);
    fs::remove(window_socket_file(pid), error);
}

void remove_files_of_dead_processes()
{
    for (const auto& entry : host_folder_entries(runtime_dir())) {
        const auto pid = pid_in_name(entry.path().filename().string(), "ui-", ".sock");
        if (pid && !process_alive(static_cast<pid_t>(*pid)))
            forget_process(*pid);
    }
}

} // namespace platform::ui
