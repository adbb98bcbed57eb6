#pragma once

// The contacts and appointments of the demo device, written into a fresh root's PIM store.

#include <filesystem>

namespace platform {

// Adds the demo contacts, with the photos of photo_folder where they are found, and the demo
// appointments, dated from today, to the store of the root. Nothing watches a fresh root's
// store, so no change messages are sent.
void seed_demo_pim(const std::filesystem::path& root, const std::filesystem::path& photo_folder);

} // namespace platform
