/*
 * Translates between key codes and names through one table, in which a name's position is its
 * code. One direction indexes the table, the other searches it from the start.
 */
#include "gui/elements/key_table.h"

#include <array>

namespace gui {

namespace {
// The order must follow key::Code exactly: "Up" stands at position 6 because key::up is 6.
constexpr std::array<std::u16string_view, key::count> key_names = {
    u"None",
    u"Shift",
    u"Ctrl",
    u"Alt",
    u"Left",
    u"Right",
    u"Up",
    u"Down",
    u"Esc",
    u"Enter",
    u"Space",
    u"Backspace",
    u"Del",
    u"Insert",
    u"Home",
    u"End",
    u"PageDown",
    u"PageUp",
    u"Tab",
    u"ContextMenu",
    u"A",
    u"B",
    u"C",
    u"D",
    u"E",
    u"F",
    u"G",
    u"H",
    u"I",
    u"J",
    u"K",
    u"L",
    u"M",
    u"N",
    u"O",
    u"P",
    u"Q",
    u"R",
    u"S",
    u"T",
    u"U",
    u"V",
    u"W",
    u"X",
    u"Y",
    u"Z",
    u"0",
    u"1",
    u"2",
    u"3",
    u"4",
    u"5",
    u"6",
    u"7",
    u"8",
    u"9",
    u"*",
    u"#",
    u"CALL_MAKE",
    u"CALL_END",
    u"SLIDE",
    u"SOFT_LEFT",
    u"SOFT_RIGHT",
    u"VOLUME_UP",
    u"VOLUME_DOWN",
};
} // namespace

std::u16string_view find_key_name(std::int32_t code)
{
    // Checked while still signed, since -1 cast to std::size_t would become a huge index.
    if (code < 0 || code >= key::count)
        return {};
    return key_names[static_cast<std::size_t>(code)];
}

key::Code find_key_code(std::u16string_view name)
{
    for (std::size_t i = 0; i < key_names.size(); ++i)
        if (key_names[i] == name)
            return static_cast<key::Code>(i);
    // The same result as for the name "None", so a caller cannot tell the two apart.
    return key::none;
}

} // namespace gui
