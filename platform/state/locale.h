#pragma once

// The user's locale: its time and date texts and its language id. The host
// knows two locales, en-US (the default) and de-DE, chosen by the host setting `locale`. The
// host setting `language_id` (decimal or 0x-hex) overrides the language id, which otherwise
// follows the locale (0x0409 for en-US, 0x0407 for de-DE).

#include "platform/state/clock.h"
#include "platform/types.h"

namespace platform {

using LCID = DWORD;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LANGID LANG_EN_US = 0x0409;
inline constexpr LANGID LANG_DE_DE = 0x0407;

inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
inline constexpr DWORD TIME_NOSECONDS = 0x2;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x4;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;
inline constexpr DWORD DATE_SHORTDATE = 0x1;
inline constexpr DWORD DATE_LONGDATE = 0x2;
inline constexpr DWORD DATE_YEARMONTH = 0x8;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;

// Both write the text with its terminator into `out` and return the units written including
// the terminator; with size 0 they return the units needed. A null time means now. A picture
// takes the place of the locale's format, and then the format flags must be 0. Pictures use
// the usual elements (d dd ddd dddd M MM MMM MMMM y yy yyyy; h hh H HH m mm s ss t tt) and
// text in single quotes. Failures return 0 with ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER or ERROR_INVALID_FLAGS.
int GetTimeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR out, int size);
int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR out, int size);

LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LCID GetUserDefaultLCID();

} // namespace platform
