#include "platform/display/host_key_map.h"

#include "platform/display/virtual_keys.h"

#include <SDL.h>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace platform {

namespace {

struct HostKey {
    SDL_Keycode host;
    UINT vk;
};

// Several host keys may share one virtual key, as both Shift keys do. The keypad's multiply key
// gives VK_F8, the same key that the name "*" has below.
constexpr std::array host_keys {
    HostKey {SDLK_F1, VK_F1},
    HostKey {SDLK_F2, VK_F2},
    HostKey {SDLK_F3, VK_F3},
    HostKey {SDLK_F4, VK_F4},
    HostKey {SDLK_F5, VK_F5},
    HostKey {SDLK_F6, VK_F6},
    HostKey {SDLK_F7, VK_F7},
    HostKey {SDLK_F8, VK_F8},
    HostKey {SDLK_F9, VK_F9},
    HostKey {SDLK_F10, VK_F10},
    HostKey {SDLK_F11, VK_F11},
    HostKey {SDLK_F12, VK_F12},
    HostKey {SDLK_KP_MULTIPLY, VK_F8},
    HostKey {SDLK_ESCAPE, VK_ESCAPE},
    HostKey {SDLK_BACKSPACE, VK_BACK},
    HostKey {SDLK_TAB, VK_TAB},
    HostKey {SDLK_RETURN, VK_RETURN},
    HostKey {SDLK_KP_ENTER, VK_RETURN},
    HostKey {SDLK_SPACE, VK_SPACE},
    HostKey {SDLK_LSHIFT, VK_SHIFT},
    HostKey {SDLK_RSHIFT, VK_SHIFT},
    HostKey {SDLK_LCTRL, VK_CONTROL},
    HostKey {SDLK_RCTRL, VK_CONTROL},
    HostKey {SDLK_LALT, VK_MENU},
    HostKey {SDLK_RALT, VK_MENU},
    HostKey {SDLK_PAGEUP, VK_PRIOR},
    HostKey {SDLK_PAGEDOWN, VK_NEXT},
    HostKey {SDLK_END, VK_END},
    HostKey {SDLK_HOME, VK_HOME},
    HostKey {SDLK_LEFT, VK_LEFT},
    HostKey {SDLK_UP, VK_UP},
    HostKey {SDLK_RIGHT, VK_RIGHT},
    HostKey {SDLK_DOWN, VK_DOWN},
    HostKey {SDLK_INSERT, VK_INSERT},
    HostKey {SDLK_DELETE, VK_DELETE},
    HostKey {SDLK_APPLICATION, VK_APPS},
    HostKey {SDLK_MENU, VK_APPS},
};

struct NamedKey {
    std::string_view name;
    UINT vk;
};

// Names may be aliases, such as "Esc" and "Escape". F1 to F12 are absent because
// virtual_key_from_name computes them.
constexpr std::array named_keys {
    NamedKey {"SOFT_LEFT", VK_F1},
    NamedKey {"SOFT_RIGHT", VK_F2},
    NamedKey {"CALL_MAKE", VK_F3},
    NamedKey {"CALL_END", VK_F4},
    NamedKey {"VOLUME_UP", VK_F6},
    NamedKey {"VOLUME_DOWN", VK_F7},
    NamedKey {"*", VK_F8},
    NamedKey {"#", VK_F9},
    NamedKey {"POWER", VK_F12},
    NamedKey {"Esc", VK_ESCAPE},
    NamedKey {"Escape", VK_ESCAPE},
    NamedKey {"Back", VK_BACK},
    NamedKey {"Backspace", VK_BACK},
    NamedKey {"Tab", VK_TAB},
    NamedKey {"Enter", VK_RETURN},
    NamedKey {"Return", VK_RETURN},
    NamedKey {"Space", VK_SPACE},
    NamedKey {"Shift", VK_SHIFT},
    NamedKey {"Ctrl", VK_CONTROL},
    NamedKey {"Alt", VK_MENU},
    NamedKey {"PageUp", VK_PRIOR},
    NamedKey {"PageDown", VK_NEXT},
    NamedKey {"End", VK_END},
    NamedKey {"Home", VK_HOME},
    NamedKey {"Left", VK_LEFT},
    NamedKey {"Up", VK_UP},
    NamedKey {"Right", VK_RIGHT},
    NamedKey {"Down", VK_DOWN},
    NamedKey {"Insert", VK_INSERT},
    NamedKey {"Del", VK_DELETE},
    NamedKey {"Delete", VK_DELETE},
    NamedKey {"ContextMenu", VK_APPS},
    NamedKey {"Apps", VK_APPS},
};

bool same_without_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for a negative char.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Accepts decimal, or hexadecimal after 0x, from 1 to 0xFE. "0x70" loses its prefix and is read in
// base 16 as 112.
std::optional<UINT> parse_number(std::string_view text)
{
    int base = 10;
    // std::from_chars does not take the prefix itself. A bare "0x" is too short to be stripped, so
    // it stops at the x and is refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    UINT value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "12a" fails; a number too large for UINT fails through
    // the error code.
    if (error != std::errc {} || end != text.data() + text.size() || value == 0 || value > 0xFE)
        return std::nullopt;
    return value;
}

} // namespace

UINT virtual_key_from_host(int sdl_keycode)
{
    // SDL codes letters by their lower-case ASCII value, so SDLK_c is 2 past SDLK_a and gives 'C'.
    if (sdl_keycode >= SDLK_a && sdl_keycode <= SDLK_z)
        return static_cast<UINT>('A' + (sdl_keycode - SDLK_a));
    if (sdl_keycode >= SDLK_0 && sdl_keycode <= SDLK_9)
        return static_cast<UINT>('0' + (sdl_keycode - SDLK_0));
    if (sdl_keycode >= SDLK_KP_1 && sdl_keycode <= SDLK_KP_9)
        return static_cast<UINT>('1' + (sdl_keycode - SDLK_KP_1));
    // SDL numbers the keypad's 0 after its 9, so it falls outside the range above.
    if (sdl_keycode == SDLK_KP_0)
        return '0';
    for (const auto& key : host_keys) {
        if (key.host == sdl_keycode)
            return key.vk;
    }
    return 0;
}

std::optional<UINT> virtual_key_from_name(std::string_view name)
{
    // Comes before the number parsing, so "7" is the digit key and not virtual key 7, and "F" is
    // the letter.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
    for (const auto& key : named_keys) {
        if (same_without_case(key.name, name))
            return key.vk;
    }
    // "F5" parses 5 and gives VK_F1 + 4. Barring a 0 after the F keeps out "F05" and "F0x5", which
    // parse_number would take. "F13" is out of range and ends as an unknown name.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && name[1] != '0') {
        if (auto n = parse_number(name.substr(1)); n && *n >= 1 && *n <= 12)
            return VK_F1 + *n - 1;
    }
    // Reached with two or more characters, as a single digit has already returned: "112" gives
    // 112, which is VK_F1.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
        return parse_number(name);
    return std::nullopt;
}

std::vector<std::string_view> key_names()
{
    std::vector<std::string_view> names;
    for (const auto& key : named_keys)
        names.push_back(key.name);
    return names;
}

char16_t character_of_virtual_key(UINT vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char16_t>(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return static_cast<char16_t>(vk);
    // These virtual keys equal their ASCII codes, such as 13 for Return and 8 for Backspace.
    // Others must not be cast alike: VK_LEFT is 0x25, which would type '%'.
    switch (vk) {
    case VK_SPACE:
    case VK_RETURN:
    case VK_BACK:
    case VK_ESCAPE:
    case VK_TAB:
        return static_cast<char16_t>(vk);
    default:
        return 0;
    }
}

} // namespace platform
