/*
 * Translates virtual keys to key-table codes, by arithmetic for digits and letters and by a switch
 * for the rest, and writes a code's table name to the log.
 */
#include "gui/shell/key_mapping.h"

#include "gui/elements/key_table.h"
#include "platform/display/virtual_keys.h"

namespace gui {

key::Code key_code_from_vk(platform::UINT vk)
{
    using namespace platform;
    // The virtual keys of the digits equal their ASCII characters, so '7' gives digit_0 + 7. This
    // needs the ten digit codes to be consecutive.
    if (vk >= '0' && vk <= '9')
        return static_cast<key::Code>(key::digit_0 + static_cast<std::int32_t>(vk - '0'));
    // The same for letters: 'C' gives a + 2, so the letter codes must follow each other without a
    // gap.
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<key::Code>(key::a + static_cast<std::int32_t>(vk - 'A'));
    switch (vk) {
    case VK_BACK:
    case VK_ESCAPE:
        return key::backspace;
    case VK_TAB:
        return key::tab;
    case VK_RETURN:
        return key::enter;
    case VK_SHIFT:
        return key::shift;
    case VK_CONTROL:
        return key::ctrl;
    case VK_MENU:
        return key::alt;
    case VK_SPACE:
        return key::space;
    case VK_PRIOR:
        return key::page_up;
    case VK_NEXT:
        return key::page_down;
    case VK_END:
        return key::end;
    case VK_HOME:
        return key::home;
    case VK_LEFT:
        return key::left;
    case VK_UP:
        return key::up;
    case VK_RIGHT:
        return key::right;
    case VK_DOWN:
        return key::down;
    case VK_INSERT:
        return key::insert;
    case VK_DELETE:
        return key::del;
    case VK_APPS:
        return key::context_menu;
    // Function keys act as the phone's own buttons. F5 has no case and gives none.
    case VK_F1:
        return key::soft_left;
    case VK_F2:
        return key::soft_right;
    case VK_F3:
        return key::call_make;
    case VK_F4:
        return key::call_end;
    case VK_F6:
        return key::volume_up;
    case VK_F7:
        return key::volume_down;
    case VK_F8:
        return key::star;
    case VK_F9:
        return key::hash;
    default:
        return key::none;
    }
}

// Returns the stream, so a caller can go on writing after the name, as log_message() does with its
// closing bracket.
foundation::LogStream& log_key_name(foundation::LogStream& stream, std::int32_t code)
{
    std::u16string_view name = find_key_name(code);
    return stream << std::u16string(name.empty() ? u"None" : name);
}

} // namespace gui
