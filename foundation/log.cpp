#include "foundation/log.h"

#include "foundation/paths.h"
#include "foundation/registry.h"
#include "foundation/strings.h"
#include "platform/device_root.h"
#include "platform/never_destroyed.h"
#include "platform/process/current_process.h"
#include "platform/registry/registry.h"

#include <charconv>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace foundation {

namespace {

// The streams of the process. Replaced streams are kept, retired, because another thread may
// still be writing to one it was handed; they are few, one per switch of the registry value.
struct LogState {
    std::mutex lock;
    std::unique_ptr<LogStream> current;
    bool enabled = false;
    // The root the stream was made for: a process moved to another root logs there.
    std::filesystem::path root;
    std::uint64_t root_generation = 0;
    // The count of registry changes before "Log" was last read: while it stays the same, no
    // process has written the value since, and the read would give the same answer.
    std::optional<std::uint64_t> read_at;
    std::vector<std::unique_ptr<LogStream>> retired;
};

LogState& state()
{
    static platform::NeverDestroyed<LogState> instance;
    return *instance;
}

std::u16string log_file_path()
{
    return u"/Temp/" + expand_path(u"%app_name%.txt");
}

LogStream& write_view(LogStream& stream, std::u16string_view text)
{
    stream.write(text.data(), text.data() + text.size());
    return stream;
}

LogStream& write_narrow(LogStream& stream, std::string_view text)
{
    // Pieces of a line are short: they are widened on the stack, so that a log call costs no
    // allocation, least of all with logging off.
    char16_t units[256];
    if (text.size() <= std::size(units)) {
        for (std::size_t i = 0; i < text.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        return write_view(stream, std::u16string_view(units, text.size()));
    }
    std::u16string wide;
    bytes_to_wide(text.data(), text.size(), wide);
    return write_view(stream, wide);
}

} // namespace

FileLogStream::FileLogStream(const std::u16string& path, FileMode mode)
    : file(path, mode)
{
    if (file.size() == 0) {
        const unsigned char mark[] = {0xFF, 0xFE};
        file.write(mark, sizeof mark);
    }
}

void FileLogStream::write(const char16_t* begin, const char16_t* end)
{
    // The device is little-endian, as the host: the units are the file's bytes as they stand.
    file.write(begin, static_cast<std::size_t>(end - begin) * sizeof(char16_t));
}

void FileLogStream::flush()
{
    file.flush();
}

void LockedFileLogStream::write(const char16_t* begin, const char16_t* end)
{
    CriticalSectionLock guard(lock);
    FileLogStream::write(begin, end);
}

void LockedFileLogStream::flush()
{
    CriticalSectionLock guard(lock);
    FileLogStream::flush();
}

void LockedFileLogStream::retire()
{
    CriticalSectionLock guard(lock);
    file.close();
}

LogStream& get_log()
{
    LogState& s = state();
    const std::uint64_t root_generation = platform::device_root_generation();
    const auto changes = platform::registry_changes();
    {
        std::lock_guard guard(s.lock);
        if (s.current && changes && s.read_at == changes && s.root_generation == root_generation)
            return *s.current;
    }

    int value = 0;
    reg_read_dword(hemlo_key, u"Log", value);
    bool enabled = value != 0;

    std::lock_guard guard(s.lock);
    std::filesystem::path root = platform::device_root();
    s.read_at = changes;
    s.root_generation = root_generation;
    if (s.current && s.enabled == enabled && s.root == root)
        return *s.current;
    if (s.current) {
        if (auto* locked = dynamic_cast<LockedFileLogStream*>(s.current.get()))
            locked->retire();
        s.retired.push_back(std::move(s.current));
    }
    s.enabled = enabled;
    s.root = root;
    if (enabled)
        s.current = std::make_unique<LockedFileLogStream>(log_file_path(), FileMode::write);
    else
        s.current = std::make_unique<NullLogStream>();
    return *s.current;
}

bool is_log_enabled()
{
    LogState& s = state();
    std::lock_guard guard(s.lock);
    return s.enabled;
}

LogStream& log_put_text(LogStream& stream, const char16_t* text)
{
    return write_view(stream, text ? std::u16string_view(text) : std::u16string_view());
}

LogStream& log_put_string(LogStream& stream, const std::u16string& text)
{
    return write_view(stream, text);
}

LogStream& log_put_narrow_text(LogStream& stream, const char* text)
{
    return write_narrow(stream, text ? std::string_view(text) : std::string_view());
}

LogStream& log_put_int(LogStream& stream, int value)
{
    return write_narrow(stream, format_int(value).view());
}

LogStream& log_put_double(LogStream& stream, double value)
{
    return write_narrow(stream, format_double(value).view());
}

LogStream& log_put_bool(LogStream& stream, bool value)
{
    std::string_view text;
    bool_text(value, text);
    return write_narrow(stream, text);
}

namespace {

template<typename T> LogStream& write_decimal(LogStream& stream, T value)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return write_narrow(stream, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

} // namespace

LogStream& log_put_integer(LogStream& stream, long long value)
{
    return write_decimal(stream, value);
}

LogStream& log_put_unsigned(LogStream& stream, unsigned long long value)
{
    return write_decimal(stream, value);
}

void gluck(std::u16string_view where, std::u16string_view what)
{
    LogStream& log = get_log();
    write_view(log, u"Gluck: ");
    write_view(log, what);
    write_view(log, u" @ ");
    write_view(log, where);
    write_view(log, u"\n");
    log.flush();
    platform::TerminateProcess(platform::GetCurrentProcess(), gluck_exit_code);
    // TerminateProcess of the current process does not return.
    __builtin_unreachable();
}

void gluck(std::string_view where, std::string_view what)
{
    std::u16string wide_where, wide_what;
    bytes_to_wide(where.data(), where.size(), wide_where);
    bytes_to_wide(what.data(), what.size(), wide_what);
    gluck(std::u16string_view(wide_where), std::u16string_view(wide_what));
}

} // namespace foundation
