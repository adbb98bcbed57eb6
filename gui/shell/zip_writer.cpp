/*
 * Writes a zip archive through minizip, which reaches the file by the callbacks collected in
 * device_files. The constructor creates the archive, open_file starts an entry after closing the
 * last one and adding its parent folders, and write fills it. The archive is complete only once
 * the destructor has closed it. `entry_open` guards write, and `folders` keeps a folder from being
 * added twice.
 */
#include "gui/shell/zip_writer.h"

#include "foundation/paths.h"
#include "foundation/strings.h"
#include "platform/fs/files.h"
#include "platform/handles.h"

#include <limits>
#include <zip.h>

namespace gui {

namespace {

constexpr const char* no_comment = "no comment";

// The archive's bytes go through the device's file calls, so the archive lands inside the
// device root like every other file of the program.
voidpf open_archive(voidpf, const char* filename, int)
{
    std::u16string path;
    foundation::narrow_to_wide(filename, path);
    platform::HANDLE file
        = platform::CreateFile(path.c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE, 0, nullptr,
            platform::CREATE_ALWAYS, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
    // minizip takes null as a failed open, while the platform's invalid handle is not null.
    return file == platform::INVALID_HANDLE_VALUE ? nullptr : file;
}

uLong read_archive(voidpf, voidpf stream, void* buffer, uLong size)
{
    platform::DWORD read = 0;
    platform::ReadFile(
        static_cast<platform::HANDLE>(stream), buffer, static_cast<platform::DWORD>(size), &read, nullptr);
    return read;
}

uLong write_archive(voidpf, voidpf stream, const void* buffer, uLong size)
{
    platform::DWORD written = 0;
    platform::WriteFile(
        static_cast<platform::HANDLE>(stream), buffer, static_cast<platform::DWORD>(size), &written, nullptr);
    // A failed or short write shows as a count below `size`, which minizip treats as an error.
    return written;
}

long tell_archive(voidpf, voidpf stream)
{
    // Moving by zero from the current position changes nothing and returns that position.
    platform::DWORD at
        = platform::SetFilePointer(static_cast<platform::HANDLE>(stream), 0, nullptr, platform::FILE_CURRENT);
    return at == platform::INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(at);
}

long seek_archive(voidpf, voidpf stream, uLong offset, int origin)
{
    platform::DWORD method = origin == ZLIB_FILEFUNC_SEEK_SET ? platform::FILE_BEGIN
        : origin == ZLIB_FILEFUNC_SEEK_END                    ? platform::FILE_END
                                                              : platform::FILE_CURRENT;
    // The platform call takes a signed distance, so an offset above 2147483647 would turn negative
    // and move backwards.
    if (offset > static_cast<uLong>(std::numeric_limits<platform::LONG>::max()))
        return -1;
    platform::DWORD at = platform::SetFilePointer(
        static_cast<platform::HANDLE>(stream), static_cast<platform::LONG>(offset), nullptr, method);
    return at == platform::INVALID_SET_FILE_POINTER ? -1 : 0;
}

int close_archive(voidpf, voidpf stream)
{
    return platform::CloseHandle(static_cast<platform::HANDLE>(stream)) ? 0 : -1;
}

int archive_error(voidpf, voidpf)
{
    return 0;
}

zlib_filefunc_def device_files()
{
    zlib_filefunc_def functions {};
    functions.zopen_file = open_archive;
    functions.zread_file = read_archive;
    functions.zwrite_file = write_archive;
    functions.ztell_file = tell_archive;
    functions.zseek_file = seek_archive;
    functions.zclose_file = close_archive;
    functions.zerror_file = archive_error;
    return functions;
}

// "a/b/c.txt" gives "a/b", and "c.txt" gives an empty string, which ends the recursion of
// add_directory.
std::u16string parent_folder(const std::u16string& path)
{
    auto at = path.find_last_of(u"/\\");
    return at == std::u16string::npos ? std::u16string() : path.substr(0, at);
}

} // namespace

ZipWriter::ZipWriter(const std::u16string& path)
{
    std::string narrow = foundation::to_narrow(foundation::expand_path(path));
    zlib_filefunc_def functions = device_files();
    // On failure this is null; open_file and write then refuse, and archive_created tells the
    // caller.
    archive = zipOpen2(narrow.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
}

ZipWriter::~ZipWriter()
{
    if (archive != nullptr)
        zipClose(archive, no_comment);
}

std::size_t ZipWriter::write(const void* source, std::size_t n)
{
    if (archive == nullptr || !entry_open || n > std::numeric_limits<unsigned>::max())
        return 0;
    return zipWriteInFileInZip(archive, source, static_cast<unsigned>(n)) == ZIP_OK ? n : 0;
}

bool ZipWriter::open_file(const std::u16string& name)
{
    if (archive == nullptr)
        return false;
    // The last entry must be closed before the folders are added, because minizip holds one open
    // entry at a time.
    if (entry_open) {
        zipCloseFileInZip(archive);
        entry_open = false;
    }
    if (!add_directory(parent_folder(name)))
        return false;
    return open_entry(name);
}

// Adds the outermost folder first: "a/b" gives the entries "a/" and "a/b/". The closing slash
// marks an entry as a folder. Adding a new folder leaves no entry open, so write returns 0 until
// the next open_file.
bool ZipWriter::add_directory(const std::u16string& folder)
{
    if (folder.empty())
        return true;
    if (!add_directory(parent_folder(folder)))
        return false;
    if (folders.count(folder) != 0)
        return true;
    folders.insert(folder);
    if (!open_entry(folder + u"/"))
        return false;
    zipCloseFileInZip(archive);
    entry_open = false;
    return true;
}

bool ZipWriter::open_entry(const std::u16string& name)
{
    // The length is counted before the conversion and includes a folder's slash, so a folder path
    // of 254 characters passes and one of 255 is refused.
    if (archive == nullptr || name.empty() || name.size() > max_entry_name)
        return false;
    // Zip entry names use forward slashes.
    std::string narrow = foundation::to_narrow(foundation::replace_all(name, u"\\", u"/"));
    zip_fileinfo info {};
    info.internal_fa = 2;
    entry_open = zipOpenNewFileInZip(archive, narrow.c_str(), &info, nullptr, 0, nullptr, 0, no_comment,
                     Z_DEFLATED, Z_DEFAULT_COMPRESSION)
        == ZIP_OK;
    return entry_open;
}

} // namespace gui
