#pragma once

// A zip archive written entry by entry through minizip, over the device's files.

#include "foundation/stream.h"

#include <set>
#include <string>

namespace gui {

class ZipWriter final : public foundation::Writer {
public:
    // Longer entry names are refused, so a name cannot grow the archive's directory without
    // bound.
    static constexpr std::size_t max_entry_name = 255;

    // Creates the archive anew at the path (path macros allowed).
    explicit ZipWriter(const std::u16string& path);
    ~ZipWriter() override;
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Bytes of the current entry; the count when minizip took them all, 0 otherwise.
    std::size_t write(const void* source, std::size_t n) override;
    bool is_open() const override { return true; }

    bool archive_created() const { return archive != nullptr; }

    // Closes the current entry and opens a new one (deflated, default level). Folders on the
    // way are added first as entries of their own.
    bool open_file(const std::u16string& name);
    bool add_directory(const std::u16string& folder);

private:
    bool open_entry(const std::u16string& name);

    std::set<std::u16string> folders;
    void* archive = nullptr;
    bool entry_open = false;
};

} // namespace gui
