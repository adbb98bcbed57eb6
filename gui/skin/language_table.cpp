/*
 * Splits language text into keys and values and looks them up. parse_text and parse_file add to
 * the table, a later line replacing an earlier one with the same key, while load fills a fresh
 * table and swaps it in only on success.
 */
#include "gui/skin/language_table.h"

#include "foundation/strings.h"
#include "gui/skin/skin_files.h"

namespace gui {

namespace {

bool is_line_end(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

const std::u16string& LanguageTable::translate(const std::u16string& key) const
{
    return translate_or(key, key);
}

// The result refers to the stored text or to the caller's own fallback, so it must not outlive
// either; a successful load destroys the stored texts.
const std::u16string& LanguageTable::translate_or(
    const std::u16string& key, const std::u16string& fallback) const
{
    auto it = entries.find(key);
    return it == entries.end() ? fallback : it->second;
}

void LanguageTable::parse_text(const std::u16string& text)
{
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        p = foundation::skip_blanks(p, end);
        const char16_t* key = p;
        while (p < end && *p != u'=' && !foundation::is_space(*p))
            ++p;
        std::u16string name(key, p);
        if (p < end && *p == u'=') {
            ++p;
        } else {
            // Blanks may stand in place of "=": "OK Accept" maps "OK" to "Accept". Stopping at the
            // line end gives a key without a value an empty text instead of the next line.
            while (p < end && foundation::is_space(*p) && !is_line_end(*p))
                ++p;
        }
        const char16_t* value = p;
        while (p < end && !is_line_end(*p))
            ++p;
        if (!name.empty())
            entries[name] = std::u16string(value, p);
    }
}

bool LanguageTable::parse_file(const std::u16string& path)
{
    std::u16string text;
    if (!read_language_text(path, text))
        return false;
    parse_text(text);
    return true;
}

bool LanguageTable::load(const std::u16string& path)
{
    LanguageTable fresh;
    if (!fresh.parse_file(path))
        return false;
    entries.swap(fresh.entries);
    language_path = path;
    return true;
}

} // namespace gui
