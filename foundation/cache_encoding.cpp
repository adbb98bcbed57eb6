#include "foundation/cache_encoding.h"

#include <algorithm>

namespace foundation {

namespace {

constexpr int max_int_bytes = 4;

// The number of length bytes after the marker byte of a long length.
int long_length_bytes(std::size_t length)
{
    int k = 2;
    while (k <= max_int_bytes && (length >> (8 * (k - 1))) >= 128)
        ++k;
    return k;
}

} // namespace

int decode_le_int(const std::uint8_t* bytes, int n)
{
    if (n < 1 || n > max_int_bytes)
        return 0;
    std::uint32_t value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    const int unused = 32 - 8 * n;
    return static_cast<std::int32_t>(value << unused) >> unused;
}

bool read_int(Reader& reader, int& out, int n)
{
    if (n < 1 || n > max_int_bytes)
        return false;
    std::uint8_t bytes[max_int_bytes] = {};
    if (reader.read(bytes, static_cast<std::size_t>(n)) != static_cast<std::size_t>(n))
        return false;
    out = decode_le_int(bytes, n);
    return true;
}

bool write_int(Writer& writer, int value, int n)
{
    if (n < 1 || n > max_int_bytes)
        return false;
    std::uint8_t bytes[max_int_bytes] = {};
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return writer.write(bytes, static_cast<std::size_t>(n)) == static_cast<std::size_t>(n);
}

bool write_string(Writer& writer, const std::u16string& text)
{
    const std::size_t length = text.size();
    if (length < 128) {
        if (!write_int(writer, static_cast<int>(length), 1))
            return false;
    } else {
        int k = long_length_bytes(length);
        if (k > max_int_bytes || !write_int(writer, -k, 1)
            || !write_int(writer, static_cast<int>(static_cast<std::uint32_t>(length)), k))
            return false;
    }
    for (char16_t unit : text) {
        if (!write_int(writer, unit, 2))
            return false;
    }
    return true;
}

// A length is only trusted as far as the reader has bytes for it, so a damaged file cannot
// ask for a huge allocation; the units that are there are still read, as for any short string.
bool read_string(Reader& reader, std::u16string& out)
{
    int marker = 0;
    if (!read_int(reader, marker, 1))
        return false;
    int length = marker;
    if (marker < 0 && (!read_int(reader, length, -marker) || length < 1))
        return false;
    const std::size_t position = reader.tell();
    const std::size_t available = reader.size() > position ? (reader.size() - position) / 2 : 0;
    const auto wanted = static_cast<std::size_t>(length);
    out.resize(std::min(wanted, available));
    for (std::size_t i = 0; i < out.size(); ++i) {
        int unit = 0;
        if (!read_int(reader, unit, 2)) {
            out.resize(i);
            return false;
        }
        out[i] = static_cast<char16_t>(unit);
    }
    return out.size() == wanted;
}

} // namespace foundation
