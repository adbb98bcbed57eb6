#pragma once

// The first use of a device root lays out the phone's folders and copies the installed data
// into the install folder.

#include <filesystem>
#include <string>

namespace platform {

// Where the installed data lies: CORVANE_DATA_DIR, or else the data folder of the build
// (its "skins/bin" holds the compiled default skin with its bitmaps).
std::filesystem::path installed_data_dir();

// Lays out the root once per part of the seed: a mark in the host folder names the parts done,
// so folders and files the user removed later stay removed, while a part added to the seed
// later still reaches older roots. Files already there are never overwritten. Every folder and
// file is private to the user. Processes that start together on one root take turns under a
// lock on it, so each part is laid out by one of them. True when this call laid out a root
// that held no part before.
bool seed_device_root(const std::filesystem::path& root);

// The part that lays out the demo device: the phone's programs as stand-ins, start-menu
// shortcuts, control-panel descriptors, documents and registry values.
inline constexpr const char* demo_device_part = "demo";

// Marks one part done without laying it out, before the root is seeded.
void skip_seed_part(const std::filesystem::path& root, const std::string& part);

// Marks every part of the seed done without laying anything out: the root stays empty.
void mark_device_root_seeded(const std::filesystem::path& root);

} // namespace platform
