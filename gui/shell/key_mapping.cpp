#include "gui/shell/key_mapping.h"

#include "gui/elements/key_table.h"
#include "platform/display/virtual_keys.h"

namespace gui {

std::int32_t key_code_from_vk(platform::UINT vk)
{
    using namespace platform;
    if (vk >= '0' && vk <= '9')
        return 46 + static_cast<std::int32_t>(vk - '0');
    if (vk >= 'A' && vk <= 'Z')
        return 20 + static_cast<std::int32_t>(vk - 'A');
    switch (vk) {
    case VK_BACK:
    case VK_ESCAPE:
        return 11;
    case VK_TAB:
        return 18;
    case VK_RETURN:
        return 9;
    case VK_SHIFT:
        return 1;
    case VK_CONTROL:
        return 2;
    case VK_MENU:
        return 3;
    case VK_SPACE:
        return 10;
    case VK_PRIOR:
        return 17;
    case VK_NEXT:
        return 16;
    case VK_END:
        return 15;
    case VK_HOME:
        return 14;
    case VK_LEFT:
        return 4;
    case VK_UP:
        return 6;
    case VK_RIGHT:
        return 5;
    case VK_DOWN:
        return 7;
    case VK_INSERT:
        return 13;
    case VK_DELETE:
        return 12;
    case VK_APPS:
        return 19;
    case VK_F1:
        return 61;
    case VK_F2:
        return 62;
    case VK_F3:
        return 58;
    case VK_F4:
        return 59;
    case VK_F6:
        return 63;
    case VK_F7:
        return 64;
    case VK_F8:
        return 56;
    case VK_F9:
        return 57;
    default:
        return 0;
    }
}

foundation::LogStream& log_key_name(foundation::LogStream& stream, std::int32_t code)
{
    std::u16string_view name = find_key_name(code);
    return stream << std::u16string(name.empty() ? u"None" : name);
}

} // namespace gui
