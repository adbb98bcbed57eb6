#pragma once

// Registry values that a fresh root starts with. The seed of the root's files leaves them as a
// text file in the host folder; the first process that opens the root's registry applies them
// and removes the file, so they are written once. The text reads
//
//   ; a comment
//   [HKEY_LOCAL_MACHINE\System\State\Phone]
//   Current Operator Name=Corvane Mobile
//   Signal Strength Raw=dword:72

#include <filesystem>

namespace platform {

class RegistryStore;

// Where the seed waits in a root's host folder.
inline constexpr const char* registry_seed_file = "registry.seed";

// Applies and removes the seed beside the database, if there is one. A line that names no
// key or value of the known roots is passed over.
void apply_registry_seed(RegistryStore& store, const std::filesystem::path& seed);

} // namespace platform
