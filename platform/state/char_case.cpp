/*
 * Maps case in place, one UTF-16 unit to one, so the length returned is the length given and a
 * zero unit does not end the text.
 */
#include "platform/state/char_case.h"

#include "platform/utf16.h"

namespace platform {

namespace {

// Lower-casing is the folding that names are compared under, plus the letters folding leaves
// alone because no name needs them.
char16_t lower(char16_t u)
{
    if (u == 0x178)
        return 0xFF;
    if (u == 0x386)
        return 0x3AC;
    if (u >= 0x388 && u <= 0x38A)
        return u + 0x25;
    if (u == 0x38C || u == 0x38E || u == 0x38F)
        return u + 0x40 - (u == 0x38C ? 0 : 1);
    return fold_case(u);
}

char16_t upper(char16_t u)
{
    if ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return u - 0x20;
    if (u == 0xFF)
        return 0x178;
    // Capitals are the even units here, so clearing the low bit turns 0x101 into 0x100 and leaves
    // 0x100 alone; 0x131 is left out because its capital is plain I, not 0x130.
    if ((u >= 0x100 && u <= 0x137 && u != 0x131) || (u >= 0x14A && u <= 0x177))
        return u & ~char16_t {1};
    // Here the capitals are odd: 0x13A becomes 0x139.
    if ((u >= 0x13A && u <= 0x148) || (u >= 0x17A && u <= 0x17E))
        return (u & 1) ? u : u - 1;
    // Final sigma shares its capital with 0x3C3; the range below would give the unassigned 0x3A2.
    if (u == 0x3C2)
        return 0x3A3;
    if ((u >= 0x3B1 && u <= 0x3CB) || (u >= 0x430 && u <= 0x44F))
        return u - 0x20;
    if (u == 0x3AC)
        return 0x386;
    if (u >= 0x3AD && u <= 0x3AF)
        return u - 0x25;
    if (u == 0x3CC || u == 0x3CD || u == 0x3CE)
        return u - 0x40 + (u == 0x3CC ? 0 : 1);
    if (u >= 0x450 && u <= 0x45F)
        return u - 0x50;
    return u;
}

} // namespace

DWORD CharLowerBuff(LPWSTR text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = lower(text[i]);
    return length;
}

DWORD CharUpperBuff(LPWSTR text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = upper(text[i]);
    return length;
}

} // namespace platform
