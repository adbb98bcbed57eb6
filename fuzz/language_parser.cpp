// Feeds bytes, as 8-bit or UTF-16 text, to the language-file parser.
#include "gui/skin/language_table.h"
#include "platform/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes the input as UTF-16LE when it starts with FF FE and otherwise as one unit per byte,
// parses it, and translates each key the table then holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // An odd last byte is dropped: size 5 gives one unit, from bytes 2 and 3.
        for (std::size_t i = 2; i + 1 < size; i += 2)
            text += static_cast<char16_t>(platform::read_le16(data + i));
    } else {
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char16_t>(data[i]);
    }
    gui::LanguageTable table;
    table.parse_text(text);
    for (const auto& [key, value] : table.texts())
        table.translate(key);
    return 0;
}
