/*
 * Keeps one process-wide flag; each atomic exchange returns the old value, so of two racing opens
 * just one gets 1.
 */
#include "platform/shell/game_keys.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> open_now = false;

} // namespace

int GXOpenInput()
{
    return open_now.exchange(true) ? 0 : 1;
}

int GXCloseInput()
{
    return open_now.exchange(false) ? 1 : 0;
}

bool game_keys_open()
{
    return open_now;
}

} // namespace platform
