#include "platform/state/char_case.h"

#include "platform/case_table.h"

namespace platform {

DWORD CharLowerBuff(LPWSTR text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = lower_case(text[i]);
    return length;
}

DWORD CharUpperBuff(LPWSTR text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = upper_case(text[i]);
    return length;
}

} // namespace platform
