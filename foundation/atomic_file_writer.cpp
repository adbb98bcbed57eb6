#include "foundation/atomic_file_writer.h"

#include "foundation/paths.h"
#include "platform/fs/files.h"

namespace foundation {

AtomicFileWriter::AtomicFileWriter(const std::u16string& path)
    : target(expand_path(path))
    , beside(target + u".new")
    , file(std::make_unique<File>(beside, FileMode::write))
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

std::size_t AtomicFileWriter::write(const void* source, std::size_t n)
{
    std::size_t written = file ? file->write(source, n) : 0;
    if (written < n)
        failed = true;
    return written;
}

bool AtomicFileWriter::is_open() const
{
    return file && file->is_open();
}

bool AtomicFileWriter::commit()
{
    if (!is_open() || failed || !file->flush()) {
        discard();
        return false;
    }
    file->close();
    file.reset();
    // Write-through: the move is on storage when the call returns, so that after a power cut
    // the file is the old one or the whole new one, never a name without its data.
    if (!platform::MoveFileEx(beside.c_str(), target.c_str(),
            platform::MOVEFILE_REPLACE_EXISTING | platform::MOVEFILE_WRITE_THROUGH)) {
        platform::DeleteFile(beside.c_str());
        return false;
    }
    return true;
}

void AtomicFileWriter::discard()
{
    if (!file)
        return;
    file->close();
    file.reset();
    platform::DeleteFile(beside.c_str());
}

} // namespace foundation
