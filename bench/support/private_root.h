#pragma once

// A private device root for a benchmark binary that links no test support: made empty (mode
// 0700) in the temporary folder, named to this process and the programs it starts through
// CORVANE_ROOT, and removed with its runtime directory at the end, so that a run touches no
// real device.

#include <filesystem>

namespace bench {

enum class Display { unchanged, headless };

class PrivateRoot {
public:
    explicit PrivateRoot(Display display = Display::unchanged);
    ~PrivateRoot();
    PrivateRoot(const PrivateRoot&) = delete;
    PrivateRoot& operator=(const PrivateRoot&) = delete;

    // False when no folder could be made; the binary should then end.
    explicit operator bool() const { return !root.empty(); }
    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};

} // namespace bench
