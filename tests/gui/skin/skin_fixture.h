/*
 * Finds and reads the skins compiled for the tests, patches numbers into byte vectors and writes
 * files back to disk. A test can read a fixture whole, change a copy with put16 or put32 and open
 * it from memory; install_skin instead copies a fixture unchanged into a device root. Numbers go
 * in low byte first, and the caller must keep their offsets inside the vector, since a patch does
 * not grow it.
 */
#pragma once

// Compiled fixture skins of the test build, and small helpers to damage them.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test {

inline std::filesystem::path binary_dir()
{
    return CORVANE_TEST_BINARY_DIR;
}

inline std::filesystem::path source_dir()
{
    return CORVANE_TEST_SOURCE_DIR;
}

inline std::filesystem::path fixture_skin(const std::string& name)
{
    return binary_dir() / "tests" / "skins" / (name + ".skin");
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so a missing fixture shows in the
    // caller's own check of the size or of open.
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v)
{
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace test

#include "support/temp_device_root.h"

namespace test {

// A 16-bit bottom-up bitmap of one colour.
inline void write_bmp16(const std::filesystem::path& path, int width, int height, std::uint16_t colour)
{
    // Bitmap rows are padded to a multiple of four bytes: width 6 takes 12, width 1 takes 2 and is
    // padded to 4.
    int stride = (2 * width + 3) & ~3;
    // The pixels follow a 14-byte file header and a 40-byte info header. Fields left at zero
    // include the compression, which means plain pixels.
    std::vector<std::uint8_t> bytes(54 + static_cast<std::size_t>(stride * height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<std::int32_t>(bytes.size()));
    put32(bytes, 10, 54);
    put32(bytes, 14, 40);
    put32(bytes, 18, width);
    put32(bytes, 22, height);
    put16(bytes, 26, 1);
    put16(bytes, 28, 16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put16(bytes, 54 + static_cast<std::size_t>(y * stride + 2 * x), colour);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies a compiled fixture into the device root's skin folder and gives its device path.
inline std::u16string install_skin(
    const test_support::TempDeviceRoot& root, const std::string& name, const std::string& as = {})
{
    std::string file = (as.empty() ? name : as) + ".skin";
    write_file(root.host("Skins/" + file), read_bytes(fixture_skin(name)));
    // Widening char by char is right for ASCII names, which is what callers must pass.
    return u"\\Skins\\" + std::u16string(file.begin(), file.end());
}

} // namespace test
