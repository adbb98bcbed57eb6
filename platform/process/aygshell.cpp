/*
 * Pairs each sound function's name with its address, cast to the generic FARPROC.
 */
#include "platform/process/aygshell.h"

#include "platform/state/sound.h"

namespace platform {

ModuleExports aygshell_exports()
{
    return {{u"SndGetSound", reinterpret_cast<FARPROC>(&SndGetSound)},
        {u"SndSetSound", reinterpret_cast<FARPROC>(&SndSetSound)}};
}

} // namespace platform
