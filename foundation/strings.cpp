/*
 * Converts between numbers, narrow text and UTF-16 text, and edits strings. Number formatting goes
 * through a fixed buffer that the append functions then copy or widen, while the parsers walk a
 * range from `first` to `last` and hand back the position where they stopped, so a caller can
 * continue from there. Widening maps bytes one to one, but narrowing depends on the system code
 * page and can fail.
 */
#include "foundation/strings.h"

#include "platform/state/char_case.h"
#include "platform/state/code_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace foundation {

namespace {

template<typename... Args> NumberText format_number(const char* picture, Args... args)
{
    NumberText number;
    int written = std::snprintf(number.text, sizeof number.text, picture, args...);
    // snprintf reports the length the full text would have, so the length is capped at 327, the
    // room left beside the terminator, and a negative error result becomes an empty text.
    number.length = written < 0 ? 0 : std::min(written, static_cast<int>(sizeof number.text) - 1);
    return number;
}

void widen_into(std::u16string& out, const char* first, std::size_t count)
{
    out.reserve(out.size() + count);
    // The step through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes unit 0x00E9,
    // where a signed char would be sign-extended to 0xFFE9.
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(first[i])));
}

struct BoolRow {
    unsigned char value;
    const char* text;
    unsigned reserved;
};

// Order matters: bool_text takes the first row with the wanted value, so it yields "true" or
// "false" and never the later spellings. The row with null text ends the scan.
constexpr BoolRow bool_rows[] = {
    {1, "true", 0},
    {0, "false", 0},
    {1, "True", 0},
    {0, "False", 0},
    {1, "TRUE", 0},
    {0, "FALSE", 0},
    {1, "1", 0},
    {0, "0", 0},
    {0, nullptr, 0},
};

// The start of a number: blanks, then an optional sign. Null when nothing follows them.
const char16_t* skip_blanks_and_sign(const char16_t* first, const char16_t* last, bool& negative)
{
    const char16_t* at = skip_blanks(first, last);
    if (at == last)
        return nullptr;
    negative = *at == u'-';
    if (*at == u'-' || *at == u'+')
        ++at;
    return at == last ? nullptr : at;
}

} // namespace

NumberText format_int(int value)
{
    return format_number("%d", value);
}

NumberText format_double(double value)
{
    return format_number("%f", value);
}

// Digits accumulate in unsigned arithmetic, so an over-long number wraps modulo 2^32 as the
// callers expect, without the undefined behaviour of signed overflow.
const char16_t* parse_int(const char16_t* first, const char16_t* last, int& out)
{
    bool negative = false;
    const char16_t* at = skip_blanks_and_sign(first, last, negative);
    if (at == nullptr)
        return nullptr;
    const char16_t* digits = at;
    std::uint32_t value = 0;
    for (; at != last && is_digit(*at); ++at)
        value = value * 10u + static_cast<std::uint32_t>(*at - u'0');
    if (at == digits)
        return nullptr;
    // Negation is done unsigned as well: "-12" gives 12, then 0 - 12 = 0xFFFFFFF4, which is -12 as
    // an int. `out` is written only here, so a failed parse leaves it alone.
    out = static_cast<int>(negative ? 0u - value : value);
    return at;
}

// Builds the value digit by digit, scales it by the exponent and applies the sign last. For
// "-1.5e2" the value goes 1, 1.5, 150 and comes out as -150. As in parse_int, failure leaves `out`
// unchanged.
const char16_t* parse_double(const char16_t* first, const char16_t* last, double& out)
{
    bool negative = false;
    const char16_t* at = skip_blanks_and_sign(first, last, negative);
    if (at == nullptr)
        return nullptr;
    bool any_digit = false;
    double value = 0.0;
    for (; at != last && is_digit(*at); ++at) {
        value = value * 10.0 + (*at - u'0');
        any_digit = true;
    }
    if (at != last && *at == u'.') {
        ++at;
        double weight = 0.1;
        for (; at != last && is_digit(*at); ++at) {
            value += (*at - u'0') * weight;
            weight *= 0.1;
            any_digit = true;
        }
    }
    if (at != last && (*at == u'e' || *at == u'E')) {
        int exponent = 0;
        // An exponent mark commits the parser: without an integer after it, as in "2e", the whole
        // number is refused instead of ending before the mark.
        at = parse_int(at + 1, last, exponent);
        if (at == nullptr)
            return nullptr;
        value = scale_by_power_of_ten(value, exponent);
    }
    // One digit on either side of the point is enough, so ".5" and "5." are numbers and "." is
    // not.
    if (!any_digit)
        return nullptr;
    out = negative ? -value : value;
    return at;
}

const char16_t* from_string_int(int& out, const char16_t* first, const char16_t* last)
{
    return parse_int(first, last, out);
}

const char16_t* from_string_double(double& out, const char16_t* first, const char16_t* last)
{
    return parse_double(first, last, out);
}

double scale_by_power_of_ten(double value, int exponent)
{
    return value * std::pow(10.0, exponent);
}

// The locale's space class: the C0 layout controls, the space, the no-break space and the
// Unicode space separators.
bool is_space(char16_t unit)
{
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0xA0 || unit == 0x1680
        || (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F
        || unit == 0x205F || unit == 0x3000;
}

// Only the ASCII digits count, because the parsers take a digit's value as its distance from '0'.
bool is_digit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

const char16_t* skip_blanks(const char16_t* first, const char16_t* last)
{
    while (first != last && is_space(*first))
        ++first;
    return first;
}

void bytes_to_wide(const char* bytes, std::size_t count, std::u16string& out)
{
    out.clear();
    widen_into(out, bytes, count);
}

const char* to_wide_range(std::u16string& out, const char* first, const char* last)
{
    bytes_to_wide(first, static_cast<std::size_t>(last - first), out);
    return last;
}

bool narrow_to_wide(const std::string& narrow, std::u16string& out)
{
    bytes_to_wide(narrow.data(), narrow.size(), out);
    return true;
}

// Composition can make the text shorter than its units, so only the bytes the conversion
// produced are kept; the rest of the buffer must not become trailing NULs.
bool to_multibyte(const char16_t* units, std::size_t count, std::string& out)
{
    // The conversion treats a length of 0 as an error, so empty text must succeed before reaching
    // it.
    if (count == 0) {
        out.clear();
        return true;
    }
    std::vector<char> bytes(count, 0);
    int converted = platform::WideCharToMultiByte(platform::CP_ACP, platform::WC_COMPOSITECHECK, units,
        static_cast<int>(count), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
    // A result of 0 means failure, for instance when the text needs more than one byte per unit
    // and does not fit the buffer; `out` then keeps its old text.
    if (converted <= 0)
        return false;
    out.assign(bytes.data(), static_cast<std::size_t>(converted));
    return true;
}

const char16_t* to_narrow_range(std::string& out, const char16_t* first, const char16_t* last)
{
    return to_multibyte(first, static_cast<std::size_t>(last - first), out) ? last : nullptr;
}

std::string to_narrow(const std::u16string& wide)
{
    std::string narrow;
    // Failure and empty input both give an empty string; a caller that must tell them apart needs
    // to_multibyte.
    if (!to_multibyte(wide.data(), wide.size(), narrow))
        narrow.clear();
    return narrow;
}

const char16_t* assign_wide_range(std::u16string& out, const char16_t* first, const char16_t* last)
{
    out.assign(first, last);
    return last;
}

const char* assign_narrow_range(std::string& out, const char* first, const char* last)
{
    out.assign(first, last);
    return last;
}

std::u16string to_lower_copy(const std::u16string& text)
{
    std::u16string copy = text;
    platform::CharLowerBuff(copy.data(), static_cast<platform::DWORD>(copy.size()));
    return copy;
}

std::u16string to_upper_copy(const std::u16string& text)
{
    std::u16string copy = text;
    platform::CharUpperBuff(copy.data(), static_cast<platform::DWORD>(copy.size()));
    return copy;
}

std::u16string& append_text(std::u16string& target, const char16_t* text)
{
    return target.append(std::u16string_view(text));
}

std::u16string& append_string(std::u16string& target, const std::u16string& text)
{
    return target.append(text);
}

std::u16string& append_int(std::u16string& target, int value)
{
    NumberText number = format_int(value);
    widen_into(target, number.text, static_cast<std::size_t>(number.length));
    return target;
}

std::u16string& append_narrow_text(std::u16string& target, const char* text)
{
    widen_into(target, text, std::strlen(text));
    return target;
}

std::string& append_narrow_cstr(std::string& target, const char* text)
{
    return target.append(text, std::strlen(text));
}

std::string& append_narrow_int(std::string& target, int value)
{
    return target.append(format_int(value).view());
}

std::string& append_point(std::string& target, int x, int y)
{
    append_narrow_int(target, x).push_back(' ');
    return append_narrow_int(target, y);
}

bool has_prefix(std::u16string_view text, std::u16string_view prefix)
{
    // substr stops at the end of the text, so a text shorter than the prefix compares unequal
    // instead of being read past its end.
    return text.substr(0, prefix.size()) == prefix;
}

bool strip_prefix(std::u16string_view text, std::u16string_view prefix, std::u16string& rest)
{
    if (!has_prefix(text, prefix))
        return false;
    rest.assign(text.substr(prefix.size()));
    return true;
}

std::u16string replace_all(std::u16string_view text, std::u16string_view what, std::u16string_view with)
{
    std::u16string result(text);
    // An empty pattern is found at every position, so the loop below would never end.
    if (what.empty())
        return result;
    std::size_t at = result.find(what);
    while (at != std::u16string::npos) {
        result.replace(at, what.size(), with);
        // The search resumes behind the inserted text, so a replacement that contains the pattern
        // is not replaced again: "a" to "aa" turns "ba" into "baa" and stops.
        at = result.find(what, at + with.size());
    }
    return result;
}

std::u16string remove_chars(std::u16string_view text, std::u16string_view set)
{
    std::u16string result;
    for (char16_t unit : text) {
        if (set.find(unit) == std::u16string_view::npos)
            result.push_back(unit);
    }
    return result;
}

bool bool_text(bool value, std::string_view& text)
{
    for (const BoolRow* row = bool_rows; row->text != nullptr; ++row) {
        if ((row->value != 0) == value) {
            text = row->text;
            return true;
        }
    }
    return false;
}

// The empty parentheses zero the array. A buffer of 0 units still holds a non-null pointer, so
// is_set says true for it until free_buffer runs.
WideBuffer::WideBuffer(std::size_t units)
    : data(new char16_t[units]())
    , count(units)
{
}

void WideBuffer::free_buffer()
{
    data.reset();
    count = 0;
}

bool is_set(const WideBuffer& buffer)
{
    return buffer.get() != nullptr;
}

} // namespace foundation
