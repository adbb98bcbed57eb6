#pragma once

// Texts by key, read from a language file of key=value lines.

#include <map>
#include <string>

namespace gui {

class LanguageTable {
public:
    LanguageTable() = default;
    virtual ~LanguageTable() = default;

    // The text of the key, or the key itself when there is none.
    const std::u16string& translate(const std::u16string& key) const;
    const std::u16string& translate_or(const std::u16string& key, const std::u16string& fallback) const;

    // Adds the entries of a file to the texts; false when the file cannot be opened.
    bool parse_file(const std::u16string& path);
    // Adds the entries of a whole language text to the texts.
    void parse_text(const std::u16string& text);
    // Replaces the texts with those of the file; on failure nothing changes.
    bool load(const std::u16string& path);

    const std::u16string& path() const { return language_path; }
    const std::map<std::u16string, std::u16string>& texts() const { return entries; }

private:
    std::map<std::u16string, std::u16string> entries;
    std::u16string language_path;
};

} // namespace gui
