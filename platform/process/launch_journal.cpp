/*
 * Appends launches to a tab-separated text log and reads them back as records. Program and
 * parameters are escaped on writing and unescaped on reading, so raw tabs and line feeds serve
 * only as separators.
 */
#include "platform/process/launch_journal.h"

#include "platform/device_root.h"
#include "platform/state/clock.h"
#include "platform/utf16.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace platform {

namespace {

// Tabs and line ends in a parameter would break the line apart.
std::string escaped(std::u16string_view text)
{
    // The backslash is doubled as well, so a path part such as "\new" is not read back as a line
    // feed. Working on UTF-8 bytes is sound because these ASCII values never occur inside a
    // multi-byte character.
    std::string result;
    for (char c : utf16_to_utf8(text)) {
        if (c == '\\')
            result += "\\\\";
        else if (c == '\t')
            result += "\\t";
        else if (c == '\n')
            result += "\\n";
        else
            result += c;
    }
    return result;
}

// Undoes escaped. A backslash before another character gives that character; one at the very end
// is kept.
std::u16string unescaped(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            result += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            result += text[i];
        }
    }
    return utf8_to_utf16(result);
}

} // namespace

void journal_launch(std::u16string_view program, std::u16string_view parameters)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay,
        now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    std::string line = std::string(stamp) + "\t" + escaped(program) + "\t" + escaped(parameters) + "\n";
    auto path = host_dir() / "launches.log";
    // One write per line with O_APPEND: lines of processes launching at once do not mix.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Journalling is best effort: a log that cannot be opened or written does not report an error
    // to the caller.
    if (fd < 0)
        return;
    [[maybe_unused]] auto written = write(fd, line.data(), line.size());
    close(fd);
}

std::vector<LaunchRecord> launch_journal()
{
    std::vector<LaunchRecord> records;
    std::ifstream in(host_dir() / "launches.log");
    std::string line;
    while (std::getline(in, line)) {
        auto first = line.find('\t');
        // Without a first tab, second becomes npos too, so one test below skips lines with fewer
        // than two tabs.
        auto second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
            continue;
        records.push_back({line.substr(0, first), unescaped(line.substr(first + 1, second - first - 1)),
            unescaped(line.substr(second + 1))});
    }
    return records;
}

} // namespace platform
