#pragma once

// Replaces a file as a whole: the bytes go to a file beside it, which takes the file's place
// only on commit. An interrupted or failed write leaves the old file as it was.

#include "foundation/file.h"

#include <memory>
#include <string>

namespace foundation {

class AtomicFileWriter final : public Writer {
public:
    explicit AtomicFileWriter(const std::u16string& path);
    // Without a commit the partial file beside is removed.
    ~AtomicFileWriter() override;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    std::size_t write(const void* source, std::size_t n) override;
    bool is_open() const override;

    // Flushes the data to storage, closes and moves the new file into place in one step, and
    // returns once the move is on storage too. False (the old file untouched) when any write
    // fell short or a step failed.
    bool commit();

private:
    void discard();

    std::u16string target;
    std::u16string beside;
    std::unique_ptr<File> file;
    bool failed = false;
};

} // namespace foundation
