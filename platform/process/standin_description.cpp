#include "platform/process/standin_description.h"

#include "platform/utf16.h"

#include <fstream>

namespace platform {

namespace {

constexpr std::string_view standin_header = "[standin]";
constexpr std::uintmax_t largest_description = 4096;

// Only the end of a line is trimmed: the \r of a CRLF file goes, while blanks after "=" remain
// part of the value.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::optional<StandinDescription> read_standin_description(const std::filesystem::path& host_path)
{
    std::error_code error;
    // If the size can't be read, file_size returns the largest value of its type, so that case is
    // refused here as well.
    if (!std::filesystem::is_regular_file(host_path, error)
        || std::filesystem::file_size(host_path, error) > largest_description)
        return std::nullopt;
    std::ifstream in(host_path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || trimmed(line) != standin_header)
        return std::nullopt;
    StandinDescription description;
    // A key given twice takes its last value. For "close", anything but "ignore" means that the
    // window obeys.
    while (std::getline(in, line)) {
        line = trimmed(line);
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (key == "title")
            description.title = utf8_to_utf16(value);
        else if (key == "class")
            description.window_class = utf8_to_utf16(value);
        else if (key == "icon")
            description.icon = value;
        else if (key == "close")
            description.obeys_close = value != "ignore";
    }
    if (description.window_class.empty())
        return std::nullopt;
    return description;
}

std::string write_standin_description(const StandinDescription& description)
{
    std::string text(standin_header);
    text += "\ntitle=" + utf16_to_utf8(description.title);
    text += "\nclass=" + utf16_to_utf8(description.window_class);
    // An empty icon is left out, which reads back as empty.
    if (!description.icon.empty())
        text += "\nicon=" + description.icon;
    text += std::string("\nclose=") + (description.obeys_close ? "obey" : "ignore") + "\n";
    return text;
}

} // namespace platform
