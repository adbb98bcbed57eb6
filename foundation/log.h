#pragma once

// The optional diagnostic log of a program, switched by the registry value "Log", and the
// fatal-error routine that every broken invariant ends in.

#include "foundation/critical_section.h"
#include "foundation/file.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace foundation {

// An output stream of UTF-16 text.
class LogStream {
public:
    virtual ~LogStream() = default;
    virtual void write(const char16_t* begin, const char16_t* end) = 0;
    virtual void flush() = 0;
};

// Text goes to a file as UTF-16LE; a new or empty file starts with the byte-order mark.
class FileLogStream : public LogStream {
public:
    FileLogStream(const std::u16string& path, FileMode mode);
    void write(const char16_t* begin, const char16_t* end) override;
    void flush() override;

protected:
    File file;
};

// Serialises writes and flushes between threads.
class LockedFileLogStream final : public FileLogStream {
public:
    using FileLogStream::FileLogStream;
    void write(const char16_t* begin, const char16_t* end) override;
    void flush() override;

    // Closes the file: a stream that was replaced stays usable for a caller that still holds
    // it, but its text goes nowhere and the file is free for its successor.
    void retire();

private:
    CriticalSection lock;
};

class NullLogStream final : public LogStream {
public:
    void write(const char16_t*, const char16_t*) override { }
    void flush() override { }
};

// The process-wide log, never null. Reads "Log" on every call; a stream handed out stays
// valid for the life of the process, also after another thread switched the log.
LogStream& get_log();
// The switch as the last get_log left it.
bool is_log_enabled();

LogStream& log_put_text(LogStream& stream, const char16_t* text);
LogStream& log_put_string(LogStream& stream, const std::u16string& text);
// Widened byte by byte.
LogStream& log_put_narrow_text(LogStream& stream, const char* text);
LogStream& log_put_int(LogStream& stream, int value);
LogStream& log_put_double(LogStream& stream, double value);
LogStream& log_put_bool(LogStream& stream, bool value);

inline LogStream& operator<<(LogStream& stream, const char16_t* text)
{
    return log_put_text(stream, text);
}
inline LogStream& operator<<(LogStream& stream, const std::u16string& text)
{
    return log_put_string(stream, text);
}
inline LogStream& operator<<(LogStream& stream, const char* text)
{
    return log_put_narrow_text(stream, text);
}
inline LogStream& operator<<(LogStream& stream, const std::string& text)
{
    return log_put_narrow_text(stream, text.c_str());
}
inline LogStream& operator<<(LogStream& stream, double value)
{
    return log_put_double(stream, value);
}
inline LogStream& operator<<(LogStream& stream, bool value)
{
    return log_put_bool(stream, value);
}
inline LogStream& operator<<(LogStream& stream, int value)
{
    return log_put_int(stream, value);
}
// Other integers (counts, codes, handles as numbers) in full decimal, never cut to an int.
LogStream& log_put_integer(LogStream& stream, long long value);
LogStream& log_put_unsigned(LogStream& stream, unsigned long long value);
template<std::integral T>
requires(
    !std::same_as<T, bool> && !std::same_as<T, int> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
    LogStream&
    operator<<(LogStream& stream, T value)
{
    if constexpr (std::is_signed_v<T>)
        return log_put_integer(stream, value);
    else
        return log_put_unsigned(stream, value);
}

// Writes "Gluck: " what " @ " where and a line end, flushes the log and ends the process at
// once with gluck_exit_code; no destructors run.
[[noreturn]] void gluck(std::string_view where, std::string_view what);
[[noreturn]] void gluck(std::u16string_view where, std::u16string_view what);

// A fatal error is a failure: the process reports it to whoever started it.
inline constexpr unsigned gluck_exit_code = 70;

} // namespace foundation
