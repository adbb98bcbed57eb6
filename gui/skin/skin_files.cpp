#include "gui/skin/skin_files.h"

#include "foundation/memory_reader.h"
#include "foundation/shared_buffer.h"
#include "foundation/text_file.h"
#include "platform/fs/files.h"
#include "platform/handles.h"
#include <cstdlib>

#include <cstdio>

namespace gui {

namespace {

// The install folder stands for the one path macro skins and language files use.
std::u16string device_path(const std::u16string& path)
{
    const std::u16string macro = u"%app_path%";
    std::u16string out = path;
    if (out.compare(0, macro.size(), macro) == 0)
        out = u"\\Program Files\\Corvane" + out.substr(macro.size());
    for (char16_t& c : out)
        if (c == u'/')
            c = u'\\';
    return out;
}

class OpenFile {
public:
    explicit OpenFile(const std::u16string& path)
        : handle(platform::CreateFile(device_path(path).c_str(), platform::GENERIC_READ,
            platform::FILE_SHARE_READ, nullptr, platform::OPEN_EXISTING, 0, nullptr))
    {
    }
    ~OpenFile()
    {
        if (is_open())
            platform::CloseHandle(handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool is_open() const { return handle != platform::INVALID_HANDLE_VALUE && handle != nullptr; }

    // Reads up to the file's size; false when fewer bytes arrive.
    bool read_all(std::vector<std::uint8_t>& out)
    {
        platform::DWORD size = platform::GetFileSize(handle, nullptr);
        if (size == platform::INVALID_FILE_SIZE) {
            out.clear();
            return false;
        }
        out.assign(size, 0);
        platform::DWORD got = 0;
        if (size > 0 && (!platform::ReadFile(handle, out.data(), size, &got, nullptr) || got != size))
            return false;
        return true;
    }

private:
    platform::HANDLE handle;
};

} // namespace

ReadResult read_whole_file(const std::u16string& path, std::vector<std::uint8_t>& out)
{
    OpenFile file(path);
    if (!file.is_open()) {
        out.clear();
        return ReadResult::missing;
    }
    return file.read_all(out) ? ReadResult::ok : ReadResult::short_read;
}

bool read_language_text(const std::u16string& path, std::u16string& out)
{
    OpenFile file(path);
    std::vector<std::uint8_t> bytes;
    if (!file.is_open())
        return false;
    file.read_all(bytes);
    foundation::MemoryReader reader(foundation::SharedBuffer::from_bytes(bytes.size(), bytes.data()));
    out = foundation::read_text_wide(reader, bytes.size());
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
    if (std::getenv("CORVANE_SKIN_LOG") != nullptr)
        std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace gui
