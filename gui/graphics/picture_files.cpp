#include "gui/graphics/picture_files.h"

#include "platform/device_root.h"

#include <fstream>
#include <iterator>

namespace gui {

namespace {

// The host file of a device path: the root joined with the path's components; components
// that would climb out of the root are dropped.
std::filesystem::path host_path(const std::u16string& path)
{
    std::filesystem::path host = platform::device_root();
    std::string component;
    auto flush = [&] {
        if (!component.empty() && component != "." && component != "..")
            host /= component;
        component.clear();
    };
    for (char16_t unit : path) {
        if (unit == u'\\' || unit == u'/')
            flush();
        else
            component.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    flush();
    return host;
}

} // namespace

std::optional<std::vector<std::uint8_t>> read_picture_file(const std::u16string& path)
{
    std::ifstream in(host_path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t> {std::istreambuf_iterator<char>(in), {}};
}

} // namespace gui
