/*
 * Converts text between UTF-8 and UTF-16 and folds case so that names can be compared. One
 * template loop serves both directions: a decoder reads one character at an offset, an appender
 * writes it in the other form, and a decoded length of 0 is the signal that the input there is
 * invalid. The mode then decides between U+FFFD and stopping with the offset. Case folding is
 * separate from this path and works on single UTF-16 units, so it never changes a text's length.
 */
#include "platform/utf16.h"

#include "platform/case_table.h"

namespace platform {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Does no checking of its own: the decoders pass on only code points up to 0x10FFFF that are not
// surrogates, or the replacement. U+20AC, for example, takes the three-byte branch and becomes E2
// 82 AC.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Subtracting 0x10000 leaves 20 bits, ten for each half. U+1F600 leaves 0xF600, which
        // gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

bool is_high_surrogate(char32_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}
bool is_low_surrogate(char32_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// Length of a UTF-8 sequence from its lead byte, 0 for a byte that cannot lead.
int sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only lead overlong forms of characters below 0x80. Refusing them here is
    // why decode_utf8 tests just the three- and four-byte lengths for overlong forms.
    if (lead >= 0xC2 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xF0 && lead < 0xF5)
        return 4;
    return 0;
}

enum class Mode : unsigned char { lenient, strict };

// The default value is the failure result: a replacement character with length 0, which a lenient
// conversion can append as it stands.
struct Decoded {
    char32_t c = replacement;
    // Bytes or units taken; 0 when what starts here is not a character.
    std::size_t length = 0;
};

Decoded decode_utf8(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = sequence_length(lead);
    // A sequence cut off by the end of the text is invalid, and this test must precede the loop,
    // which reads the continuation bytes without checking bounds.
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size())
        return {};
    // The shift drops the length bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for
    // three and 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return {};
        c = (c << 6) | (next & 0x3F);
    }
    // E0 80 AF, for example, decodes to 0x2F, which fits in one byte, so it is refused.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || is_high_surrogate(c) || is_low_surrogate(c))
        return {};
    return {c, static_cast<std::size_t>(length)};
}

Decoded decode_utf16(std::u16string_view text, std::size_t i)
{
    const char32_t c = text[i];
    // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1]))
        return {0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), 2};
    if (is_high_surrogate(c) || is_low_surrogate(c))
        return {};
    return {c, 1};
}

// Converts the whole text; an invalid part becomes U+FFFD, or ends a strict conversion.
template<typename Out, typename In, typename Decode, typename Append>
Conversion<Out> convert(In text, Mode mode, Decode decode, Append append)
{
    Conversion<Out> result;
    result.text.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decode(text, i);
        // No partial text is handed out, and the offset is where the bad sequence starts, not the
        // byte inside it that failed.
        if (d.length == 0 && mode == Mode::strict) {
            result.text.clear();
            result.invalid_at = i;
            return result;
        }
        append(result.text, d.c);
        // An invalid part advances by a single byte or unit, so the loop always moves on and a
        // valid character just behind is kept: E2 82 41 becomes two U+FFFD and an A.
        i += d.length == 0 ? 1 : d.length;
    }
    return result;
}

Conversion<std::string> to_utf8(std::u16string_view text, Mode mode)
{
    return convert<std::string>(text, mode, decode_utf16, append_utf8);
}

Conversion<std::u16string> to_utf16(std::string_view text, Mode mode)
{
    return convert<std::u16string>(text, mode, decode_utf8, append_utf16);
}

} // namespace

std::string utf16_to_utf8(std::u16string_view text)
{
    return to_utf8(text, Mode::lenient).text;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    return to_utf16(text, Mode::lenient).text;
}

Conversion<std::u16string> utf8_to_utf16_strict(std::string_view text)
{
    return to_utf16(text, Mode::strict);
}

Conversion<std::string> utf16_to_utf8_strict(std::u16string_view text)
{
    return to_utf8(text, Mode::strict);
}

CodePoint decode_utf16_at(std::u16string_view text, std::size_t i)
{
    const Decoded d = decode_utf16(text, i);
    // A failure counts as one unit rather than 0, so a caller that steps by the result always
    // advances.
    return d.length == 0 ? CodePoint {replacement, 1} : CodePoint {d.c, d.length};
}

char16_t fold_case(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    // Through the capital, so that every unit lowering or uppering turns into another (final
    // and plain sigma, a title-case letter and its capital and small letter) folds alike.
    return lower_case(upper_case(c));
}

std::u16string fold_case(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = fold_case(c);
    return out;
}

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b)
{
    // Folding maps one unit to one unit, so texts of different lengths cannot match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_case(a[i]) != fold_case(b[i]))
            return false;
    }
    return true;
}

} // namespace platform
