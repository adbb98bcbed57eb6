#pragma once

// A file of the device as a reader and a writer over one handle.

#include "foundation/stream.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace foundation {

enum class FileMode : std::uint8_t {
    // An existing file, from its start.
    read,
    // A new or emptied file.
    write,
    // At the end, creating the file when missing.
    append,
    // From the start, creating the file when missing.
    read_write,
};

class File final : public Reader, public Writer {
public:
    // The path is expanded (a leading macro, slashes to backslashes).
    File(const std::u16string& path, FileMode mode);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::size_t read(void* destination, std::size_t n) override;
    std::size_t skip(std::size_t n) override;
    bool is_open() const override;
    std::size_t size() const override;
    bool seek(std::int64_t position) override;
    std::size_t tell() const override;
    std::size_t write(const void* source, std::size_t n) override;

    // Whether what was written reached storage.
    bool flush();
    // Closes the handle early; the file then counts as not open.
    void close();

private:
    platform::HANDLE handle = platform::INVALID_HANDLE_VALUE;
};

} // namespace foundation
