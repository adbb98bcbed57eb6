/*
 * Tests the three key tables: from host keys to phone keys, from names typed at the device tool to
 * phone keys, and from phone keys to the characters they type. Each test walks pairs or single
 * lookups with no fixture, so no window or screen is needed.
 */
#include "platform/display/host_key_map.h"

#include "platform/display/virtual_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace platform;

TEST(HostKeyMap, host_keys_become_the_phone_keys_of_the_key_table)
{
    // A result of 0 means the host key has no phone key. The keypad star shares VK_F8 with the
    // phone's star key.
    struct Row {
        int host;
        UINT vk;
    } rows[] = {
        {SDLK_F1, VK_F1},
        {SDLK_F2, VK_F2},
        {SDLK_F3, VK_F3},
        {SDLK_F4, VK_F4},
        {SDLK_F6, VK_F6},
        {SDLK_F7, VK_F7},
        {SDLK_F8, VK_F8},
        {SDLK_F9, VK_F9},
        {SDLK_F12, VK_F12},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_BACKSPACE, VK_BACK},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_KP_5, '5'},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_MULTIPLY, VK_F8},
        {SDLK_CAPSLOCK, 0},
        {SDLK_PRINTSCREEN, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(virtual_key_from_host(row.host), row.vk) << SDL_GetKeyName(row.host);
    EXPECT_EQ(power_virtual_key, VK_F12);
}

TEST(HostKeyMap, device_tool_names_phone_keys_letters_and_numbers)
{
    // Names match in either case. A single digit is the key of that digit, while longer numbers
    // are key codes: 0x70 and 112 are both VK_F1. Numbers above one byte and numbers with trailing
    // letters are refused.
    struct Row {
        const char* name;
        std::optional<UINT> vk;
    } rows[] = {
        {"SOFT_LEFT", VK_F1},
        {"soft_right", VK_F2},
        {"CALL_MAKE", VK_F3},
        {"CALL_END", VK_F4},
        {"VOLUME_UP", VK_F6},
        {"VOLUME_DOWN", VK_F7},
        {"*", VK_F8},
        {"#", VK_F9},
        {"POWER", VK_F12},
        {"esc", VK_ESCAPE},
        {"F1", VK_F1},
        {"f12", VK_F12},
        {"q", 'Q'},
        {"7", '7'},
        {"0x70", VK_F1},
        {"112", VK_F1},
        {"Left", VK_LEFT},
        {"F13", std::nullopt},
        {"F0", std::nullopt},
        {"", std::nullopt},
        {"nonsense", std::nullopt},
        {"0x1FF", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(virtual_key_from_name(row.name), row.vk) << row.name;
}

TEST(HostKeyMap, only_letters_digits_and_control_keys_type_characters)
{
    // A virtual key carries no shift state, so the letter comes out in lower case; 0 means the key
    // types nothing.
    EXPECT_EQ(character_of_virtual_key('A'), u'a');
    EXPECT_EQ(character_of_virtual_key('5'), u'5');
    EXPECT_EQ(character_of_virtual_key(VK_RETURN), u'\r');
    EXPECT_EQ(character_of_virtual_key(VK_BACK), u'\b');
    EXPECT_EQ(character_of_virtual_key(VK_F1), 0);
    EXPECT_EQ(character_of_virtual_key(VK_LEFT), 0);
}
