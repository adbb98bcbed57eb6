#pragma once

// Integers as the device's files store them: little-endian, read and written byte by byte so
// that neither the host's byte order nor the alignment of the data matters.

#include <cstdint>

namespace platform {

inline std::uint16_t read_le16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::uint32_t read_le32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8
        | static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

inline std::int16_t read_le16_signed(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(read_le16(at));
}

inline std::int32_t read_le32_signed(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(read_le32(at));
}

inline void write_le16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void write_le32(std::uint8_t* at, std::uint32_t value)
{
    write_le16(at, static_cast<std::uint16_t>(value));
    write_le16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace platform
