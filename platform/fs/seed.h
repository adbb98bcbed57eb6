#pragma once

// The first use of an empty device root lays out the phone's folders.

#include <filesystem>

namespace platform {

// Lays out the folders once per root (a mark in the host folder remembers it, so folders the
// user removed later stay removed). Every folder is private to the user.
void seed_device_root(const std::filesystem::path& root);

} // namespace platform
