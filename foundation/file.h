#pragma once

// A file of the device as a reader and a writer over one handle.

#include "foundation/stream.h"
#include "platform/types.h"

#include <string>

namespace foundation {

class File final : public Reader, public Writer {
public:
    // 0: read an existing file from its start; 1: write a new or emptied file; 2: append,
    // creating the file when missing; any other: read and write from the start, creating the
    // file when missing. The path is expanded (a leading macro, slashes to backslashes).
    File(const std::u16string& path, int mode);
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
