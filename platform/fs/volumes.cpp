/*
 * Answers free-space queries from one of two sources. The path is first mapped to the host and
 * must exist there. If its first component names a storage card, the figures are the card's
 * configured size less the bytes counted in its folder; otherwise they come from statvfs on the
 * mapped path. A failed call sets the last error and leaves the out values untouched.
 */
#include "platform/fs/volumes.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/fs/path_mapper.h"
#include "platform/fs/storage_cards.h"
#include "platform/utf16.h"

#include <sys/statvfs.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A folder that cannot be opened counts as 0 bytes, and a failed step ends the walk with the sum
// so far.
unsigned long long bytes_under(const fs::path& folder)
{
    unsigned long long used = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error))
            used += it->file_size(error);
    }
    return used;
}

// The card whose folder holds the path: the first component of the CE path names it.
const StorageCard* card_of(std::u16string_view path, const std::vector<StorageCard>& cards)
{
    // Leading separators are dropped, so "\Card\a" and "Card/a" both yield "Card". The result
    // points into the caller's vector and lives only as long as it does.
    while (!path.empty() && (path.front() == u'\\' || path.front() == u'/'))
        path.remove_prefix(1);
    auto first = path.substr(0, path.find_first_of(u"\\/"));
    for (const auto& card : cards) {
        if (equal_ignoring_case(first, card.name))
            return &card;
    }
    return nullptr;
}

void put(ULARGE_INTEGER* out, unsigned long long value)
{
    if (out)
        out->QuadPart = value;
}

} // namespace

BOOL GetDiskFreeSpaceEx(
    LPCWSTR path, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total, ULARGE_INTEGER* total_free)
{
    std::u16string_view view = path ? path : u"\\";
    if (should_fail("GetDiskFreeSpaceEx")) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    auto mapped = map_ce_path(view);
    if (!mapped || !mapped->exists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    auto cards = storage_cards();
    if (const StorageCard* card = card_of(view, cards)) {
        auto folder = map_ce_path(u"\\" + card->name);
        unsigned long long used = folder ? bytes_under(folder->host) : 0;
        // The folder may hold more than the configured size; unsigned subtraction would then wrap.
        // Size 100 with 130 used reports 0 free.
        unsigned long long free = used < card->size ? card->size - used : 0;
        put(free_to_caller, free);
        put(total, card->size);
        put(total_free, free);
        return TRUE;
    }
    struct statvfs info { };
    if (statvfs(mapped->host.c_str(), &info) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // f_bavail leaves out blocks reserved for the superuser, while f_bfree below includes them.
    put(free_to_caller, static_cast<unsigned long long>(info.f_bavail) * info.f_frsize);
    put(total, static_cast<unsigned long long>(info.f_blocks) * info.f_frsize);
    put(total_free, static_cast<unsigned long long>(info.f_bfree) * info.f_frsize);
    return TRUE;
}

} // namespace platform
