/*
 * Reads a recorded zip archive frame by frame and checks each against the header expected for the
 * screen's size, and writes the bitmap that serves as touch indicator. read_recording unpacks an
 * entry whole, closes it to have its CRC compared, and only then lets check_frame judge the bytes.
 * Both directions rely on platform::BmpHeader for the layout and sizes.
 */
#include "support/recording_archive.h"

#include "platform/gdi/bmp_header.h"

#include <cstdio>
#include <fstream>
#include <unzip.h>

namespace test_support {

namespace {

// The answer is the second half of a sentence that the caller starts with the entry's name; empty
// means the frame is whole. The real length is compared first, then the header's own fields.
std::string check_frame(const std::vector<unsigned char>& bytes, int width, int height)
{
    const platform::BmpHeader expected = platform::BmpHeader::rgb565(width, height);
    const platform::BmpHeader found = platform::BmpHeader::parse(bytes);
    if (bytes.size() != expected.file_size)
        return "holds " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(expected.file_size);
    if (found.type != platform::BmpHeader::bm_type || found.file_size != expected.file_size
        || found.width != width || found.height != height || found.bits_per_pixel != 16
        || found.pixel_offset != platform::BmpHeader::rgb565_size)
        return "has a damaged header";
    return {};
}

} // namespace

RecordingArchive read_recording(const std::filesystem::path& path, int width, int height)
{
    RecordingArchive result;
    unzFile archive = unzOpen(path.c_str());
    if (!archive) {
        result.problem = path.string() + " does not open as a zip archive";
        return result;
    }
    for (int at = unzGoToFirstFile(archive); at == UNZ_OK; at = unzGoToNextFile(archive)) {
        char name[256] = {};
        unz_file_info info {};
        unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::vector<unsigned char> bytes(info.uncompressed_size);
        // The read counts as good only if one call delivers exactly the uncompressed size the
        // directory states.
        bool read = unzOpenCurrentFile(archive) == UNZ_OK
            && unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size()))
                == static_cast<int>(bytes.size());
        // Closing the entry is where minizip compares the CRC.
        read = unzCloseCurrentFile(archive) == UNZ_OK && read;
        std::string frame = read ? check_frame(bytes, width, height) : "cannot be read whole";
        // Only the first problem is kept, but the loop goes on, so frame_names lists the damaged
        // entries too.
        if (!frame.empty() && result.problem.empty())
            result.problem = std::string(name) + " " + frame;
        result.frame_names.push_back(name);
    }
    unzClose(archive);
    return result;
}

void install_touch_indicator(const std::filesystem::path& root, int size)
{
    const platform::BmpHeader header = platform::BmpHeader::rgb565(size, size);
    const auto head = header.bytes();
    std::string bytes(reinterpret_cast<const char*>(head.data()), head.size());
    // Every byte is 0x1F, so each 16-bit pixel reads 0x1F1F whatever the byte order.
    bytes.append(header.image_size, '\x1F');
    std::filesystem::create_directories(root / "Temp");
    std::ofstream(root / "Temp" / "HemloRecordPicture.bmp", std::ios::binary) << bytes;
}

} // namespace test_support
