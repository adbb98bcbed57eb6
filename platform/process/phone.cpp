/*
 * Checks a call record and writes its destination to the launch journal. A null record, a wrong
 * size or a missing number is refused before anything is written, with the error both set and
 * returned.
 */
#include "platform/process/phone.h"

#include "platform/process/launch_journal.h"

namespace platform {

LONG PhoneMakeCall(PHONEMAKECALLINFO* info)
{
    if (!info || info->cbSize != sizeof(PHONEMAKECALLINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    if (!info->pszDestAddress || !*info->pszDestAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    journal_launch(u"PhoneMakeCall", info->pszDestAddress);
    return 0;
}

} // namespace platform
