#include "gui/skin/skin_files.h"

#include "foundation/strings.h"
#include "platform/device_root.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace gui {

namespace {

// CE path, with the install folder macro, to the host file under the device root.
std::filesystem::path host_path(const std::u16string& path)
{
    std::u16string expanded = path;
    const std::u16string macro = u"%app_path%";
    if (expanded.compare(0, macro.size(), macro) == 0)
        expanded = u"/Program Files/Corvane" + expanded.substr(macro.size());
    std::string narrow;
    for (char16_t c : expanded)
        narrow += c == u'\\' ? '/' : static_cast<char>(c < 0x80 ? c : '_');
    while (!narrow.empty() && narrow.front() == '/')
        narrow.erase(0, 1);
    return platform::device_root() / narrow;
}

bool read_bytes(const std::u16string& path, std::vector<char>& bytes)
{
    std::ifstream in(host_path(path), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

} // namespace

ReadResult read_whole_file(const std::u16string& path, std::vector<std::uint8_t>& out)
{
    std::vector<char> bytes;
    if (!read_bytes(path, bytes)) {
        out.clear();
        return ReadResult::missing;
    }
    out.assign(bytes.begin(), bytes.end());
    return ReadResult::ok;
}

bool read_language_text(const std::u16string& path, std::u16string& out)
{
    std::vector<char> bytes;
    if (!read_bytes(path, bytes))
        return false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        out.clear();
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += static_cast<char16_t>(
                static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        return true;
    }
    foundation::bytes_to_wide(bytes.data(), bytes.size(), out);
    return true;
}

std::u16string parent_dir(const std::u16string& path)
{
    auto at = path.find_last_of(u"/\\");
    return at == std::u16string::npos ? std::u16string() : path.substr(0, at);
}

std::u16string join_path(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    return folder + u"/" + name;
}

void skin_log(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace gui
