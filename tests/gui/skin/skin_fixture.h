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
