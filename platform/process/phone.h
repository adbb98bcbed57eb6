#pragma once

// The phone module's call placement. A placed call is written to the launch journal with
// "PhoneMakeCall" as its program and the destination number as its parameters, so tests and
// the device tool can see exactly what would have been dialled.

#include "platform/types.h"

namespace platform {

inline constexpr DWORD PMCF_DEFAULT = 0x00000001;
inline constexpr DWORD PMCF_PROMPTBEFORECALLING = 0x00000002;

struct PHONEMAKECALLINFO {
    DWORD cbSize = sizeof(PHONEMAKECALLINFO);
    DWORD dwFlags = 0;
    LPCWSTR pszDestAddress = nullptr;
    LPCWSTR pszAppName = nullptr;
    LPCWSTR pszCalledParty = nullptr;
    LPCWSTR pszComment = nullptr;
};

using PhoneMakeCallFunction = LONG (*)(PHONEMAKECALLINFO* info);

// 0 when the call is placed; the error code otherwise (a record of the wrong size, or no
// number to dial).
LONG PhoneMakeCall(PHONEMAKECALLINFO* info);

} // namespace platform
