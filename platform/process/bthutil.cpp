/*
 * Gives the radio-mode function's address under the name callers look up.
 */
#include "platform/process/bthutil.h"

#include "platform/state/bluetooth.h"

namespace platform {

ModuleExports bthutil_exports()
{
    return {{u"BthGetMode", reinterpret_cast<FARPROC>(&BthGetMode)}};
}

} // namespace platform
