#pragma once

// Walks of folders and storage cards, reported to a visitor.

#include <cstdint>
#include <string>
#include <vector>

namespace foundation {

class FindVisitor {
public:
    // False stops the walk of the folder being listed.
    virtual bool on_file(const std::u16string& path);
    virtual bool on_directory(const std::u16string& path);
    virtual ~FindVisitor() = default;
};

class FileCollector final : public FindVisitor {
public:
    bool on_file(const std::u16string& path) override;
    bool on_directory(const std::u16string& path) override;

    std::vector<std::u16string> files;
    std::vector<std::u16string> directories;
};

class DriveCollector final : public FindVisitor {
public:
    bool on_directory(const std::u16string& path) override;

    std::vector<std::u16string> drives;
};

enum class Recurse : std::uint8_t { no, yes };

// Files of the folder matching the file pattern, then its folders matching the folder pattern;
// with Recurse::yes each folder's own walk follows right after it is reported, and a stop
// inside it ends only that folder's walk. Always true.
bool find_files(FindVisitor& visitor, const std::u16string& folder, const std::u16string& file_pattern,
    const std::u16string& folder_pattern, Recurse recurse);

// The storage cards larger than 1000000 bytes that do not hold My Documents. Always true.
bool find_drives(FindVisitor& visitor);

// Total size of the volume that holds the path; 0 on failure.
unsigned long long get_volume_size(const std::u16string& path);

} // namespace foundation
