/*
 * Maps the phone's sound mode between the shell's records and two host settings, one for the
 * mode's word and one for the path of a sound file. Reading parses the word and fetches the path
 * only for the file type; writing checks the record, then stores the path and after it the word.
 * No state is kept here, so each read asks the settings again.
 */
#include "platform/state/sound.h"

#include "platform/host_settings.h"
#include "platform/utf16.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {

constexpr HRESULT sound_ok = 0;
constexpr HRESULT sound_invalid_argument = static_cast<HRESULT>(0x80070057);
constexpr HRESULT sound_failed = static_cast<HRESULT>(0x80004005);

// Indexed by SND_SOUNDTYPE, so the order must follow the enum's values: "vibrate" at index 2 is
// SND_SOUNDTYPE_VIBRATE.
constexpr const char* type_names[] = {"on", "file", "vibrate", "none", "disable"};

// The path field holds at most MAX_PATH - 1 characters and its terminator; a longer text
// from the settings file is cut rather than written past the field.
void copy_path(const std::u16string& path, WCHAR (&field)[MAX_PATH])
{
    const std::size_t length = std::min<std::size_t>(path.size(), MAX_PATH - 1);
    std::copy_n(path.data(), length, field);
    field[length] = 0;
}

std::u16string bounded_text(const WCHAR (&field)[MAX_PATH])
{
    // A field with no terminator gives all MAX_PATH characters; the search never reads past its
    // end.
    return std::u16string(field, std::find(field, field + MAX_PATH, u'\0'));
}

} // namespace

std::optional<SND_SOUNDTYPE> parse_sound_type(std::string_view text)
{
    for (int type = SND_SOUNDTYPE_ON; type <= SND_SOUNDTYPE_DISABLE; ++type)
        if (text == type_names[type])
            return static_cast<SND_SOUNDTYPE>(type);
    return std::nullopt;
}

const char* sound_type_name(SND_SOUNDTYPE type)
{
    return type >= SND_SOUNDTYPE_ON && type <= SND_SOUNDTYPE_DISABLE ? type_names[type] : "on";
}

HRESULT SndGetSound(SND_EVENT event, SNDFILEINFO* info)
{
    if (!info || event != SND_EVENT_ALL)
        return sound_invalid_argument;
    *info = SNDFILEINFO {};
    // A missing or unknown word reads as SND_SOUNDTYPE_ON, so the call still succeeds.
    info->sstType = parse_sound_type(host_setting_or("sound", "on")).value_or(SND_SOUNDTYPE_ON);
    if (info->sstType == SND_SOUNDTYPE_FILE)
        copy_path(utf8_to_utf16(host_setting_or("sound_file", "")), info->szPathName);
    return sound_ok;
}

HRESULT SndSetSound(SND_EVENT event, const SNDFILEINFO* info, BOOL)
{
    if (!info || event != SND_EVENT_ALL || info->sstType < SND_SOUNDTYPE_ON
        || info->sstType > SND_SOUNDTYPE_DISABLE)
        return sound_invalid_argument;
    const std::u16string path = bounded_text(info->szPathName);
    if (info->sstType == SND_SOUNDTYPE_FILE && path.empty())
        return sound_invalid_argument;
    // The file goes first, so that no reader sees the file type without its path.
    const bool written
        = set_host_setting("sound_file", info->sstType == SND_SOUNDTYPE_FILE ? utf16_to_utf8(path) : "")
        && set_host_setting("sound", sound_type_name(info->sstType));
    return written ? sound_ok : sound_failed;
}

} // namespace platform
