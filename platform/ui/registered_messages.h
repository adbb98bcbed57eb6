#pragma once

// Window messages registered by name. Every process of the device root that registers the
// same name (compared without case) gets the same number, from 0xC000 on, as programs that
// talk through a registered message expect. The names live in the root's host folder, in the
// order they were first registered.

#include "platform/types.h"

namespace platform {

inline constexpr UINT first_registered_message = 0xC000;
inline constexpr UINT last_registered_message = 0xFFFF;

// 0 with ERROR_INVALID_PARAMETER for a null or empty name, with ERROR_NOT_ENOUGH_MEMORY once
// every number is taken, and with ERROR_GEN_FAILURE when the names cannot be read or written.
UINT RegisterWindowMessage(LPCWSTR name);

} // namespace platform
