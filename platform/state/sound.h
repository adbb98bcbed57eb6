#pragma once

// The phone's sound mode, as the shell's sound calls read and write it. It persists in the
// device root (the host setting "sound", with "sound_file" for a sound file), so that it
// outlives the programs and the device tool can change it while they run. Only the setting for
// all events is kept: the home screen switches ring, vibrate and silent for the whole phone.

#include "platform/fs/find_file.h"
#include "platform/types.h"

#include <optional>
#include <string_view>

namespace platform {

using HRESULT = LONG;

enum SND_EVENT : int {
    SND_EVENT_ALL = 0,
    SND_EVENT_RINGTONELINE1 = 1,
    SND_EVENT_RINGTONELINE2 = 2,
    SND_EVENT_KNOWNCALLERRINGTONELINE1 = 3,
    SND_EVENT_ROAMINGRINGTONELINE1 = 4,
    SND_EVENT_RINGTONEVOIP = 5,
};

enum SND_SOUNDTYPE : int {
    SND_SOUNDTYPE_ON = 0,
    SND_SOUNDTYPE_FILE = 1,
    SND_SOUNDTYPE_VIBRATE = 2,
    SND_SOUNDTYPE_NONE = 3,
    SND_SOUNDTYPE_DISABLE = 4,
};

struct SNDFILEINFO {
    WCHAR szPathName[MAX_PATH] = {};
    WCHAR szDisplayName[MAX_PATH] = {};
    SND_SOUNDTYPE sstType = SND_SOUNDTYPE_ON;
};

// 0 (S_OK) with the current type (and, for a sound file, its path); E_INVALIDARG (0x80070057)
// for a null record or an event other than SND_EVENT_ALL. The display name is left empty.
HRESULT SndGetSound(SND_EVENT event, SNDFILEINFO* info);
// E_INVALIDARG as above, and for a type that is not one of the five or a file type without a
// path; E_FAIL (0x80004005) when the setting cannot be written. The UI flag is accepted and ignored.
HRESULT SndSetSound(SND_EVENT event, const SNDFILEINFO* info, BOOL suppress_ui);

using SndGetSoundFunction = HRESULT (*)(SND_EVENT event, SNDFILEINFO* info);
using SndSetSoundFunction = HRESULT (*)(SND_EVENT event, const SNDFILEINFO* info, BOOL suppress_ui);

// The setting's words: "on", "file", "vibrate", "none", "disable".
std::optional<SND_SOUNDTYPE> parse_sound_type(std::string_view text);
const char* sound_type_name(SND_SOUNDTYPE type);

} // namespace platform
