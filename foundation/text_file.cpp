/*
 * Splits a stream into UTF-16LE or 8-bit text by its first two bytes. read_text_bytes decides and
 * fills one of two strings, and read_text_wide widens the narrow one when the answer is false. A
 * block arrives whole or is dropped, so a short read delivers no partial text.
 */
#include "foundation/text_file.h"

#include "foundation/strings.h"
#include "platform/little_endian.h"

#include <algorithm>

namespace foundation {

namespace {

bool read_exactly(Reader& reader, std::string& bytes, std::size_t n)
{
    bytes.resize(n);
    bool whole = n == 0 || reader.read(bytes.data(), n) == n;
    if (!whole)
        bytes.clear();
    return whole;
}

std::u16string utf16le(const std::string& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(platform::read_le16(at + 2 * i));
    return units;
}

} // namespace

bool read_text_bytes(Reader& reader, std::string& narrow, std::u16string& wide, std::size_t max)
{
    const std::size_t position = reader.tell();
    const std::size_t n = std::min(max, reader.size() > position ? reader.size() - position : 0);
    std::string bytes;
    // An odd count cannot be whole UTF-16 units, so it is 8-bit text even behind FF FE; below 2
    // there is no room for the mark.
    if (n % 2 != 0 || n < 2) {
        if (read_exactly(reader, bytes, n))
            narrow = std::move(bytes);
        return false;
    }
    std::string mark;
    if (!read_exactly(reader, mark, 2))
        return false;
    bool utf16 = mark[0] == '\xFF' && mark[1] == '\xFE';
    // With n = 2 this asks for zero bytes and succeeds, so a lone mark gives true.
    if (!read_exactly(reader, bytes, n - 2))
        return utf16;
    if (utf16)
        wide = utf16le(bytes);
    else
        narrow = mark + bytes;
    return utf16;
}

std::u16string read_text_wide(Reader& reader, std::size_t max)
{
    std::string narrow;
    std::u16string wide;
    if (!read_text_bytes(reader, narrow, wide, max))
        narrow_to_wide(narrow, wide);
    return wide;
}

} // namespace foundation
