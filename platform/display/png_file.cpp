#include "platform/display/png_file.h"

#include <array>
#include <cstring>
#include <fstream>
#include <zlib.h>

namespace platform {

namespace {

constexpr std::array<unsigned char, 8> signature {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Frames are at most a few screens; this bounds what a corrupt file can make us allocate.
constexpr std::uint32_t largest_side = 8192;

void put_u32(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

std::uint32_t get_u32(const std::string& in, std::size_t at)
{
    auto byte
        = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

void put_chunk(std::string& out, const char* type, const std::string& data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put_u32(out,
        static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string rgb_rows(const Frame& frame)
{
    std::string raw;
    raw.reserve(static_cast<std::size_t>(frame.height) * (1 + 3 * frame.width));
    for (int y = 0; y < frame.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < frame.width; ++x) {
            std::uint16_t p = frame.at(x, y);
            unsigned r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
            raw.push_back(static_cast<char>(r << 3 | r >> 2));
            raw.push_back(static_cast<char>(g << 2 | g >> 4));
            raw.push_back(static_cast<char>(b << 3 | b >> 2));
        }
    }
    return raw;
}

} // namespace

std::string encode_png(const Frame& frame)
{
    if (frame.empty())
        return {};
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(frame.width));
    put_u32(header, static_cast<std::uint32_t>(frame.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);

    std::string raw = rgb_rows(frame);
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()))
        != Z_OK)
        return {};
    packed.resize(packed_size);

    std::string out(signature.begin(), signature.end());
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

Frame decode_png(const std::string& bytes)
{
    if (bytes.size() < signature.size() || std::memcmp(bytes.data(), signature.data(), signature.size()) != 0)
        return {};
    std::uint32_t width = 0, height = 0;
    std::string packed;
    for (std::size_t at = signature.size(); at + 12 <= bytes.size();) {
        std::uint32_t length = get_u32(bytes, at);
        if (length > bytes.size() - at - 12)
            return {};
        std::string type = bytes.substr(at + 4, 4);
        if (type == "IHDR" && length == 13) {
            width = get_u32(bytes, at + 8);
            height = get_u32(bytes, at + 12);
            if (bytes.compare(at + 16, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0)
                return {};
        } else if (type == "IDAT") {
            packed += bytes.substr(at + 8, length);
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    if (width == 0 || height == 0 || width > largest_side || height > largest_side)
        return {};
    std::size_t stride = 1 + 3 * static_cast<std::size_t>(width);
    std::string raw(stride * height, '\0');
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
            reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()))
            != Z_OK
        || raw_size != raw.size())
        return {};
    Frame frame = Frame::black(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(raw.data() + y * stride);
        if (row[0] != 0)
            return {};
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* rgb = row + 1 + 3 * x;
            frame.pixels[y * width + x]
                = static_cast<std::uint16_t>((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3);
        }
    }
    return frame;
}

bool write_png(const Frame& frame, const std::filesystem::path& path)
{
    std::string bytes = encode_png(frame);
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace platform
