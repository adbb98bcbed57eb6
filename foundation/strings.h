#pragma once

// Small text helpers used everywhere: number text, conversions between narrow and wide text,
// case changes, and tests and edits of texts. Wide text is UTF-16 (std::u16string); narrow
// text is bytes (std::string).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace foundation {

// A formatted number in a small buffer of its own, so formatting allocates nothing. The buffer
// holds the longest "%f" text of a double (DBL_MAX has 309 integer digits).
struct NumberText {
    char text[328] = {};
    int length = 0;

    std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};

NumberText format_int(int value);
// "%f": six decimals, no exponent.
NumberText format_double(double value);

// The parsers return the position after the number, or null when no number was read.
const char16_t* parse_int(const char16_t* first, const char16_t* last, int& out);
const char16_t* parse_double(const char16_t* first, const char16_t* last, double& out);
const char16_t* from_string_int(int& out, const char16_t* first, const char16_t* last);
const char16_t* from_string_double(double& out, const char16_t* first, const char16_t* last);
double scale_by_power_of_ten(double value, int exponent);

bool is_space(char16_t unit);
bool is_digit(char16_t unit);
const char16_t* skip_blanks(const char16_t* first, const char16_t* last);

// Byte-by-byte widening: every byte becomes the unit of the same value (Latin-1).
void bytes_to_wide(const char* bytes, std::size_t count, std::u16string& out);
const char* to_wide_range(std::u16string& out, const char* first, const char* last);
bool narrow_to_wide(const std::string& narrow, std::u16string& out);

// Narrowing through the system's ANSI code page; fails for a unit the code page cannot hold.
bool to_multibyte(const char16_t* units, std::size_t count, std::string& out);
const char16_t* to_narrow_range(std::string& out, const char16_t* first, const char16_t* last);
std::string to_narrow(const std::u16string& wide);

const char16_t* assign_wide_range(std::u16string& out, const char16_t* first, const char16_t* last);
const char* assign_narrow_range(std::string& out, const char* first, const char* last);

std::u16string to_lower_copy(const std::u16string& text);
std::u16string to_upper_copy(const std::u16string& text);

// Append functions return their target so that calls chain.
std::u16string& append_text(std::u16string& target, const char16_t* text);
std::u16string& append_string(std::u16string& target, const std::u16string& text);
std::u16string& append_int(std::u16string& target, int value);
std::u16string& append_narrow_text(std::u16string& target, const char* text);
std::string& append_narrow_cstr(std::string& target, const char* text);
std::string& append_narrow_int(std::string& target, int value);
std::string& append_point(std::string& target, int x, int y);

bool has_prefix(std::u16string_view text, std::u16string_view prefix);
bool strip_prefix(std::u16string_view text, std::u16string_view prefix, std::u16string& rest);
// An empty `what` matches nothing: the text comes back unchanged.
std::u16string replace_all(std::u16string_view text, std::u16string_view what, std::u16string_view with);
std::u16string remove_chars(std::u16string_view text, std::u16string_view set);

// The text of the first row of the bool table that holds the value; false when none does.
bool bool_text(bool value, std::string_view& text);

// A temporary array of wide characters for calls that fill a buffer; freed with its scope.
class WideBuffer {
public:
    WideBuffer() = default;
    explicit WideBuffer(std::size_t units);

    char16_t* get() const { return data.get(); }
    std::size_t units() const { return count; }
    void free_buffer();

private:
    std::unique_ptr<char16_t[]> data;
    std::size_t count = 0;
};

bool is_set(const WideBuffer& buffer);

} // namespace foundation
