/*
 * Checks the device's file functions against a private root folder on the host. Each test reaches
 * the same files from two sides: through device paths and the Windows-style calls, and through the
 * host file system with write_host and read_host, which take no part in the sharing rules. Sharing
 * between programs is tested with a helper process that holds a file open and creates the host
 * file "holding" once it does; a test waits for that marker before it makes its own open. Many
 * checks read GetLastError, which must happen before another call can change it.
 */
#include "platform/fs/files.h"

#include "platform/fail_switch.h"
#include "platform/fs/find_file.h"
#include "platform/fs/open_record.h"
#include "platform/handles.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/role_process.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The base fixture supplies device_root, whose host function turns a path relative to the device's
// root into the path on the host.
class FilesTest : public test_support::DeviceRootTest {
protected:
    // Leaves the remaining CreateFile arguments at plain values, so that tests vary only access,
    // sharing and creation. The caller owns the handle and closes it; a handle left open would
    // affect later opens of the same file.
    HANDLE open(const char16_t* path, DWORD access, DWORD share, DWORD creation)
    {
        return CreateFile(path, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    void write_host(const fs::path& relative, const std::string& text)
    {
        fs::create_directories(device_root.host(relative).parent_path());
        // Replaces any earlier content. The stream is a temporary, so the text is flushed and the
        // file closed at the end of this statement, before a test opens it through a device path.
        std::ofstream(device_root.host(relative)) << text;
    }

    // A missing file reads as an empty string, so a test that must tell missing from empty also
    // asks fs::exists.
    std::string read_host(const fs::path& relative)
    {
        std::ifstream in(device_root.host(relative));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(FilesTest, first_use_lays_out_private_phone_folders)
{
    // A call through the device interface comes first, as the folders are laid out on first use;
    // the host checks follow it.
    EXPECT_NE(GetFileAttributes(u"\\Temp"), INVALID_FILE_ATTRIBUTES);
    for (const char* folder :
        {"Program Files/Corvane", "Windows/Start Menu/Programs", "Windows/StartUp", "My Documents", "Temp"})
        EXPECT_TRUE(fs::is_directory(device_root.host(folder))) << folder;
    struct stat info { };
    ASSERT_EQ(stat(device_root.host("Temp").c_str(), &info), 0);
    // The mask 077 picks the permission bits of group and others: none may be set.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(FilesTest, lookups_ignore_case_and_creation_keeps_it)
{
    HANDLE created = open(u"\\Temp\\MixedCase.TXT", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(created, "abc", 3, &written, nullptr));
    CloseHandle(created);
    // The host name keeps the capitals it was created with, while the open below finds it by a
    // path in other capitals.
    EXPECT_TRUE(fs::exists(device_root.host("Temp/MixedCase.TXT")));

    HANDLE opened = open(u"\\TEMP\\mixedcase.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(opened, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "abc");
    CloseHandle(opened);
}

TEST_F(FilesTest, paths_that_leave_the_root_are_not_found)
{
    // A sibling of the root that takes its name from the root: a root called abc gets abc-outside.
    // It lies beyond what the fixture owns, so the test removes it itself at the end.
    fs::path outside
        = device_root.path().parent_path() / (device_root.path().filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "x";
    fs::create_symlink(outside / "secret.txt", device_root.host("Temp/link.txt"));
    fs::create_directory_symlink(outside, device_root.host("Temp/linkdir"));
    // This file really exists inside the root, so the failures below show that the folder is
    // hidden, not that it is missing.
    write_host(".host/state", "host only");

    // Covers climbing out with parent steps, a link as the last component, a link to a folder in
    // the middle, and the host's own folder in both spellings.
    for (const char16_t* path : {u"\\..\\", u"\\..\\x.txt", u"\\Temp\\..\\..\\x.txt", u"\\Temp\\link.txt",
             u"\\Temp\\linkdir\\secret.txt", u"\\.host\\state", u"\\.HOST\\state"}) {
        EXPECT_EQ(open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
    }
    // Creating through the linked folder must fail as well, and the host check after it shows that
    // no file appeared outside.
    EXPECT_EQ(open(u"\\Temp\\linkdir\\new.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(outside / "new.txt"));

    WIN32_FIND_DATA data;
    // A wildcard search must not list what an open refuses, or programs would find names that they
    // can never open.
    EXPECT_EQ(FindFirstFile(u"\\Temp\\link*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFile(u"\\.h*", &data), INVALID_HANDLE_VALUE);
    fs::remove_all(outside);
}

TEST_F(FilesTest, a_link_as_last_component_is_never_written_through)
{
    // The target lies inside the root, so the refusal below is about the link itself and not about
    // leaving the root.
    write_host("My Documents/target.txt", "keep");
    fs::create_symlink(device_root.host("My Documents/target.txt"), device_root.host("Temp/Corvane.exe.txt"));

    EXPECT_EQ(open(u"\\Temp\\Corvane.exe.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // CREATE_ALWAYS empties the file it opens, so had the link been followed, this text would be
    // gone.
    EXPECT_EQ(read_host("My Documents/target.txt"), "keep");
}

TEST_F(FilesTest, creation_dispositions_report_as_on_the_device)
{
    write_host("Temp/old.txt", "old");
    // One open with its expected outcome. The error is compared for successful opens too, since
    // ERROR_ALREADY_EXISTS is how a caller learns that the file was there before.
    struct Case {
        const char16_t* path;
        DWORD creation;
        bool opens;
        DWORD error;
    } cases[] = {
        {u"\\Temp\\old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS},
        {u"\\Temp\\missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {u"\\Temp\\missing.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {u"\\Nowhere\\x.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND},
        {u"\\Temp", OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
        {u"\\Temp\\old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {u"\\Temp\\old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {u"\\Temp\\fresh.txt", OPEN_ALWAYS, true, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        // A value that no row expects, so each call has to set the error itself; the fresh file
        // must turn it into ERROR_SUCCESS.
        SetLastError(12345);
        HANDLE h = open(c.path, GENERIC_READ | GENERIC_WRITE, 0, c.creation);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.creation;
        EXPECT_EQ(GetLastError(), c.error) << c.creation;
        // The opens share nothing, so a handle left open would make the next row on old.txt fail
        // with a sharing violation.
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    // Emptied by the CREATE_ALWAYS row; the OPEN_ALWAYS row before it opens the file without
    // truncating.
    EXPECT_EQ(read_host("Temp/old.txt"), "");
}

TEST_F(FilesTest, readers_share_and_a_writer_excludes_every_other_open)
{
    write_host("Temp/shared.txt", "content");
    HANDLE first = open(u"\\Temp\\shared.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The other spelling names the same file, so both opens have to be weighed against each other.
    HANDLE second = open(u"\\temp\\SHARED.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);

    EXPECT_EQ(
        open(u"\\Temp\\shared.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The refused open must not have emptied the file the readers hold.
    EXPECT_EQ(read_host("Temp/shared.txt"), "content");
    EXPECT_FALSE(DeleteFile(u"\\Temp\\shared.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(first);
    CloseHandle(second);

    // The writer allows readers, but the reader below does not allow writers and is refused. Both
    // sides must agree: each open's share mode has to cover the access of the other.
    HANDLE writer = open(u"\\Temp\\shared.txt", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(
        open(u"\\Temp\\shared.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(writer);
    HANDLE after = open(u"\\Temp\\shared.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(after, INVALID_HANDLE_VALUE);
    CloseHandle(after);
}

// A handle that reads and refuses writers may keep the size it opened at; one that shares
// writing must see what the writers do.
TEST_F(FilesTest, a_reader_sees_the_size_of_the_file_whatever_its_share_mode_lets_others_do)
{
    // The first round refuses writers, the second lets them in. The braces give both values the
    // type DWORD, which the list needs.
    for (DWORD share : {DWORD {FILE_SHARE_READ}, DWORD {FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        write_host("Temp/sized.txt", "12345");
        HANDLE reader = open(u"\\Temp\\sized.txt", GENERIC_READ, share, OPEN_EXISTING);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE) << share;
        EXPECT_EQ(GetFileSize(reader, nullptr), 5u) << share;
        // The writer shares both reading and writing, so the reader's share mode alone decides
        // whether it gets in.
        HANDLE writer = open(
            u"\\Temp\\sized.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, TRUNCATE_EXISTING);
        const bool writers_shared = share & FILE_SHARE_WRITE;
        ASSERT_EQ(writer != INVALID_HANDLE_VALUE, writers_shared) << share;
        if (writers_shared) {
            // With writers shared, the size must be looked up anew each time: it goes from 5 to 0
            // on the truncation and to 8 after the write.
            EXPECT_EQ(GetFileSize(reader, nullptr), 0u);
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(writer, "abcdefgh", 8, &written, nullptr));
            EXPECT_EQ(GetFileSize(reader, nullptr), 8u);
            CloseHandle(writer);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            // The refused TRUNCATE_EXISTING must not have shortened the file.
            EXPECT_EQ(GetFileSize(reader, nullptr), 5u);
        }
        CloseHandle(reader);
    }
}

// Sharing used to be checked against the opens of the same process alone: a second program's
// CREATE_ALWAYS emptied the log that the first still wrote.
TEST_F(FilesTest, an_open_of_another_process_shares_as_its_share_mode_allows_until_that_process_ends)
{
    constexpr DWORD R = GENERIC_READ;
    constexpr DWORD W = GENERIC_WRITE;
    constexpr DWORD SR = FILE_SHARE_READ;
    constexpr DWORD SW = FILE_SHARE_WRITE;
    // held_access and held_share belong to the open in the other process, the rest to the open
    // made here.
    struct Case {
        DWORD held_access;
        DWORD held_share;
        DWORD access;
        DWORD share;
        DWORD creation;
        bool opens;
    };
    // Each side's access must be allowed by the other side's sharing. A held writer that shares
    // reading admits a reader that shares writing, but not one that shares reading alone. An open
    // with no access conflicts with nothing, unless it truncates: CREATE_ALWAYS with access 0 is
    // refused, since emptying the file counts as writing.
    const Case cases[] = {
        {R, SR, R, SR, OPEN_EXISTING, true},
        {R, SR, W, SR, OPEN_EXISTING, false},
        {R, SR | SW, W, SR, OPEN_EXISTING, true},
        {W, SR, R, SR, OPEN_EXISTING, false},
        {W, SR, R, SR | SW, OPEN_EXISTING, true},
        {W, SR | SW, W, SR | SW, OPEN_EXISTING, true},
        {R, 0, R, SR | SW, OPEN_EXISTING, false},
        {R | W, SR | SW, R | W, SR | SW, OPEN_EXISTING, true},
        {0, 0, R | W, 0, OPEN_EXISTING, true},
        {R, SR, 0, 0, CREATE_ALWAYS, false},
        // The log of a running program and the second start's log open.
        {W, SR, W, SR, CREATE_ALWAYS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "held " << std::hex << c.held_access << "/" << c.held_share << ", opened " << c.access << "/"
            << c.share << " creation " << c.creation);
        write_host("Temp/shared.txt", "content");
        // The marker of the previous round has to go, or the wait below would end before the new
        // holder has its file open.
        fs::remove(device_root.host("holding"));
        test_support::RoleProcess holder("hold_file_open", device_root.path(),
            {"HOLD_ACCESS=" + std::to_string(c.held_access), "HOLD_SHARE=" + std::to_string(c.held_share)});
        ASSERT_TRUE(test_support::eventually([&] { return fs::exists(device_root.host("holding")); }));

        // A spelling other than the stored one, so the look-up that ignores case is part of what
        // is checked.
        HANDLE second = open(u"\\temp\\Shared.txt", c.access, c.share, c.creation);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens);
        if (second != INVALID_HANDLE_VALUE) {
            CloseHandle(second);
            continue;
        }
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // The check must come before any truncation, or the CREATE_ALWAYS rows would have emptied
        // the file despite the refusal.
        EXPECT_EQ(read_host("Temp/shared.txt"), "content");
        holder.kill();
        // The open is made once, without waiting, so the claim of the killed process must no
        // longer count by the time kill returns.
        HANDLE after = open(u"\\temp\\Shared.txt", c.access, c.share, c.creation);
        EXPECT_NE(after, INVALID_HANDLE_VALUE);
        CloseHandle(after);
    }
}

// A path in the case its names are stored in is opened in one look-up and a reader's check is
// made in the same step as taking the record's guard: the held opens that must refuse it, and
// those that only keep that step from succeeding, answer as for a path in another case.
TEST_F(FilesTest, an_open_given_as_stored_is_checked_against_another_process_as_any_other)
{
    struct Open {
        DWORD access;
        DWORD share;
    };
    const Open reader {GENERIC_READ, FILE_SHARE_READ};
    const Open shared_reader {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};
    const Open writer {GENERIC_WRITE, FILE_SHARE_READ};
    const Open shared_writer {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
    // A pair of opens, the first held by the other process and the second made here under the
    // stored spelling, with the expected outcome.
    const struct {
        Open held;
        Open opened;
        bool opens;
    } cases[] = {
        {reader, reader, true},
        {writer, reader, false},
        {{GENERIC_READ, 0}, reader, false},
        {shared_writer, shared_reader, true},
        {{GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE}, reader, false},
        {shared_reader, reader, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << std::hex << c.held.access << "/" << c.held.share
                                        << ", opened " << c.opened.access << "/" << c.opened.share);
        write_host("Temp/shared.txt", "content");
        fs::remove(device_root.host("holding"));
        test_support::RoleProcess holder("hold_file_open", device_root.path(),
            {"HOLD_ACCESS=" + std::to_string(c.held.access), "HOLD_SHARE=" + std::to_string(c.held.share)});
        ASSERT_TRUE(test_support::eventually([&] { return fs::exists(device_root.host("holding")); }));

        // The capitals match the file as written above, unlike in the test before, and the results
        // must follow the same rules.
        HANDLE opened = open(u"\\Temp\\shared.txt", c.opened.access, c.opened.share, OPEN_EXISTING);
        EXPECT_EQ(opened != INVALID_HANDLE_VALUE, c.opens);
        if (opened == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
        // This open counts for the holder's side too: a delete is refused while either holds it.
        holder.kill();
        // The holder is gone, so only the open made here can still refuse the delete. This shows
        // that the open was recorded.
        if (opened != INVALID_HANDLE_VALUE) {
            EXPECT_FALSE(DeleteFile(u"\\Temp\\shared.txt"));
            CloseHandle(opened);
        }
        // With both opens gone the delete succeeds, which shows that no claim was left behind,
        // whether the open was granted or refused.
        EXPECT_TRUE(DeleteFile(u"\\Temp\\shared.txt"));
    }
}

// An open given as stored skips looking its name up again under the guard only while no delete
// or move has been made since its look-up, in this process or another; a move of a folder
// counts too, since it renames every file beneath it.
TEST_F(FilesTest, a_delete_or_move_in_any_process_marks_what_a_name_names_as_changed)
{
    write_host("Temp/a.txt", "a");
    write_host("Temp/b.txt", "b");
    fs::create_directories(device_root.host("Temp/folder"));
    // The order matters, as each step works on what the earlier ones left: a.txt becomes c.txt,
    // c.txt replaces b.txt, the folder is renamed, and finally b.txt is deleted.
    const std::function<bool()> changes[] = {
        [] { return MoveFile(u"\\Temp\\a.txt", u"\\Temp\\c.txt") != FALSE; },
        [] { return MoveFileEx(u"\\Temp\\c.txt", u"\\Temp\\b.txt", MOVEFILE_REPLACE_EXISTING) != FALSE; },
        [] { return MoveFile(u"\\Temp\\folder", u"\\Temp\\moved") != FALSE; },
        [] { return DeleteFile(u"\\Temp\\b.txt") != FALSE; },
    };
    for (const auto& change : changes) {
        // A new mark for each change, as the one before is already out of date. It must read as
        // unchanged first, or the check after the change would prove nothing.
        const NameChangeMark before = mark_name_changes();
        EXPECT_TRUE(before.unchanged());
        ASSERT_TRUE(change());
        EXPECT_FALSE(before.unchanged());
    }
    write_host("Temp/d.txt", "d");
    const NameChangeMark before = mark_name_changes();
    // The delete runs in a child process while the mark was taken here, so the change has to be
    // visible across processes.
    const int failures = test_support::failures_of_children_at_once(
        1, [](int) { return DeleteFile(u"\\Temp\\d.txt") != FALSE; });
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(before.unchanged());
}

// Two opens at once in two processes are checked one after the other: an open that refuses
// every other open serves as a lock, and no increment of the count it guards is lost.
TEST_F(FilesTest, exclusive_opens_in_processes_at_once_exclude_each_other)
{
    constexpr int children = 6;
    constexpr int increments = 40;
    write_host("Temp/count.txt", "0");
    // The children run at the same time. Each reports success as true, and the result is the
    // number of those that did not.
    const int failures = test_support::failures_of_children_at_once(children, [](int) {
        // The counter advances only after a completed increment, so a refused open is tried again
        // and does not use up a turn.
        for (int done = 0; done < increments;) {
            HANDLE file = CreateFile(u"\\Temp\\count.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                // A sharing violation only means that another process has the file at the moment.
                // Any other error is a real failure and ends this child.
                if (GetLastError() != ERROR_SHARING_VIOLATION)
                    return false;
                continue;
            }
            // Reading one byte less than the buffer leaves a terminating zero for stoi.
            char text[16] = {};
            DWORD got = 0;
            ReadFile(file, text, sizeof text - 1, &got, nullptr);
            const std::string next = std::to_string(std::stoi(text) + 1);
            // Reading moved the position to the end, so without this the new number would be
            // appended to the old one. The number never loses digits as it grows, so writing over
            // it leaves no remains.
            SetFilePointer(file, 0, nullptr, FILE_BEGIN);
            DWORD put = 0;
            WriteFile(file, next.data(), static_cast<DWORD>(next.size()), &put, nullptr);
            // Closing releases the lock, and must come after the write so that the next process
            // reads the new count.
            CloseHandle(file);
            ++done;
        }
        return true;
    });
    EXPECT_EQ(failures, 0);
    // 6 children with 40 increments each make 240; two processes inside at once could read the
    // same number and lose one.
    EXPECT_EQ(read_host("Temp/count.txt"), std::to_string(children * increments));
}

TEST_F(FilesTest, a_file_another_process_holds_open_is_neither_deleted_moved_nor_replaced)
{
    write_host("Temp/shared.txt", "held");
    write_host("Temp/other.txt", "other");
    // The holder shares reading only, which covers neither deleting the file nor moving it.
    test_support::RoleProcess holder("hold_file_open", device_root.path(),
        {"HOLD_ACCESS=" + std::to_string(GENERIC_READ), "HOLD_SHARE=" + std::to_string(FILE_SHARE_READ)});
    ASSERT_TRUE(test_support::eventually([&] { return fs::exists(device_root.host("holding")); }));

    EXPECT_FALSE(DeleteFile(u"\\Temp\\shared.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFile(u"\\Temp\\shared.txt", u"\\Temp\\moved.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileEx(u"\\Temp\\other.txt", u"\\Temp\\shared.txt", MOVEFILE_REPLACE_EXISTING));
    // A held target gives ERROR_ACCESS_DENIED, whereas a held source gave ERROR_SHARING_VIOLATION
    // just above.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_host("Temp/shared.txt"), "held");

    holder.kill();
    // The same replacement succeeds once the holder has ended, so the open was the only obstacle.
    EXPECT_TRUE(MoveFileEx(u"\\Temp\\other.txt", u"\\Temp\\shared.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(read_host("Temp/shared.txt"), "other");
    EXPECT_TRUE(DeleteFile(u"\\Temp\\shared.txt"));
}

// "FlushFileBuffers": the handle must have the GENERIC_WRITE access right; "MoveFileEx": a
// target that is open is not replaced, with ERROR_ACCESS_DENIED.
TEST_F(FilesTest, flushing_a_read_handle_and_replacing_an_open_file_are_access_denied)
{
    write_host("Temp/a.txt", "A");
    write_host("Temp/b.txt", "B");
    // Even a reader that shares both reading and writing keeps the file from being replaced.
    HANDLE reader = open(u"\\Temp\\b.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FlushFileBuffers(reader));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileEx(u"\\Temp\\a.txt", u"\\Temp\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_host("Temp/b.txt"), "B");
    CloseHandle(reader);

    HANDLE writer = open(u"\\Temp\\b.txt", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_TRUE(FlushFileBuffers(writer));
    CloseHandle(writer);
}

// CREATE_ALWAYS used to fail with ERROR_INVALID_PARAMETER without write access, and to leave
// an empty file behind where there had been none.
TEST_F(FilesTest, create_always_without_write_access_opens_and_truncates)
{
    // Access 0 and read access go through the same steps; neither lets the caller write, yet both
    // may truncate by CREATE_ALWAYS.
    for (DWORD access : {DWORD {0}, GENERIC_READ}) {
        write_host("Temp/old.txt", "old");
        HANDLE existing = open(u"\\Temp\\old.txt", access, 0, CREATE_ALWAYS);
        ASSERT_NE(existing, INVALID_HANDLE_VALUE) << access;
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(GetFileSize(existing, nullptr), 0u);
        DWORD written = 0;
        // The truncation is part of the open and gives the handle no right to write afterwards.
        EXPECT_FALSE(WriteFile(existing, "x", 1, &written, nullptr)); // the handle still may not write
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        CloseHandle(existing);
        EXPECT_EQ(read_host("Temp/old.txt"), "");

        HANDLE fresh = open(u"\\Temp\\fresh.txt", access, 0, CREATE_ALWAYS);
        ASSERT_NE(fresh, INVALID_HANDLE_VALUE) << access;
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        CloseHandle(fresh);
        EXPECT_TRUE(fs::exists(device_root.host("Temp/fresh.txt")));
        // Removed so that the second round again starts without the file and expects ERROR_SUCCESS
        // instead of ERROR_ALREADY_EXISTS.
        fs::remove(device_root.host("Temp/fresh.txt"));
    }
}

TEST_F(FilesTest, truncate_existing_needs_write_access_and_leaves_the_file_alone_without_it)
{
    write_host("Temp/old.txt", "old");
    // The text is written once, before the loop, so the check after it covers both refused opens.
    for (DWORD access : {DWORD {0}, GENERIC_READ}) {
        EXPECT_EQ(open(u"\\Temp\\old.txt", access, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
        // TRUNCATE_EXISTING differs here from CREATE_ALWAYS, which accepts the same access values.
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(read_host("Temp/old.txt"), "old");
    HANDLE writer = open(u"\\Temp\\old.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_EQ(read_host("Temp/old.txt"), "");
}

TEST_F(FilesTest, truncating_without_write_access_still_respects_the_sharing_of_other_opens)
{
    write_host("Temp/held.txt", "content");
    HANDLE reader = open(u"\\Temp\\held.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Two such readers would get along with OPEN_EXISTING. It is the truncation that conflicts
    // with the first reader, which does not share writing.
    EXPECT_EQ(open(u"\\Temp\\held.txt", GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(read_host("Temp/held.txt"), "content");
    CloseHandle(reader);
}

// Sharing weighs only read and write access: an open without either used to lock others out.
TEST_F(FilesTest, opens_without_access_neither_block_nor_are_blocked)
{
    write_host("Temp/info.txt", "content");
    HANDLE query = open(u"\\Temp\\info.txt", 0, 0, OPEN_EXISTING);
    ASSERT_NE(query, INVALID_HANDLE_VALUE);
    // The writer shares nothing and still gets in beside the open query handle, which holds
    // neither read nor write access.
    HANDLE writer = open(u"\\Temp\\info.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The other direction: an open without access gets in although the writer excludes everyone
    // else.
    HANDLE another = open(u"\\Temp\\info.txt", 0, 0, OPEN_EXISTING);
    EXPECT_NE(another, INVALID_HANDLE_VALUE);
    CloseHandle(another);
    CloseHandle(writer);
    CloseHandle(query);
}

TEST_F(FilesTest, reads_stop_short_at_the_end_and_seeks_may_pass_it)
{
    HANDLE h = open(u"\\Temp\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "12345", 5, &n, nullptr));
    // From offset 3 of five bytes, a request for ten yields the two that are left, "45".
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    char buffer[10] = {};
    EXPECT_TRUE(ReadFile(h, buffer, 10, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "45");
    // Reading at the end is a success with a count of zero, which is how a caller recognises the
    // end of the file.
    EXPECT_TRUE(ReadFile(h, buffer, 10, &n, nullptr));
    EXPECT_EQ(n, 0u);

    // Three past the end of five bytes is offset 8. The seek alone does not lengthen the file; the
    // write of one byte there makes it 9 long, and bytes 5 to 7 read as zeros.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_END), 8u);
    ASSERT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
    // Starts at a value other than zero, so the check below shows that the call wrote the high
    // half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 9u);
    EXPECT_EQ(high, 0u);

    // 9 - 100 would lie before the start. The call fails and must leave the position at 9, as the
    // next seek confirms.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 9u);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(read_host("Temp/data.bin"), std::string("12345\0\0\0x", 9));
}

TEST_F(FilesTest, access_and_failures_are_reported_per_call)
{
    HANDLE h = open(u"\\Temp\\w.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
    char buffer[4];
    // Preset so that the failed read has to put the count to zero itself.
    DWORD n = 9;
    EXPECT_FALSE(ReadFile(h, buffer, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(n, 0u);
    {
        // Forces a write that stops halfway: the call fails, yet reports the 2 of 4 bytes that it
        // did write.
        ScopedFailure full("WriteFile.short");
        EXPECT_FALSE(WriteFile(h, "abcd", 4, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        EXPECT_EQ(n, 2u);
    }
    {
        ScopedFailure flush("FlushFileBuffers");
        EXPECT_FALSE(FlushFileBuffers(h));
    }
    CloseHandle(h);
    // The handle value was valid a moment ago; after the close it must be recognised as stale.
    EXPECT_FALSE(ReadFile(h, buffer, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, last_error_belongs_to_each_thread)
{
    SetLastError(ERROR_SUCCESS);
    // The failing look-up runs in a second thread and is joined before the check, so its error
    // would show here if the value were shared between threads.
    std::thread([] {
        EXPECT_EQ(GetFileAttributes(u"\\Temp\\none"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }).join();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST_F(FilesTest, moves_refuse_an_existing_target_unless_asked_to_replace)
{
    write_host("Temp/a.txt", "A");
    write_host("Temp/b.txt", "B");
    // B.TXT names the existing b.txt, so the target counts as taken even though the spelling
    // differs.
    EXPECT_FALSE(MoveFile(u"\\Temp\\a.txt", u"\\Temp\\B.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileEx(u"\\Temp\\a.txt", u"\\Temp\\B.TXT", MOVEFILE_REPLACE_EXISTING));
    // The replaced file keeps its stored spelling: the host still finds it as b.txt, now with the
    // content of a.txt.
    EXPECT_EQ(read_host("Temp/b.txt"), "A");
    EXPECT_FALSE(fs::exists(device_root.host("Temp/a.txt")));
    EXPECT_FALSE(MoveFile(u"\\Temp\\a.txt", u"\\Temp\\c.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(CreateDirectory(u"\\Temp\\Sub", nullptr));
    EXPECT_FALSE(CreateDirectory(u"\\temp\\sub", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileAttributes(u"\\Temp\\SUB") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(DeleteFile(u"\\temp\\b.txt"));
    EXPECT_EQ(GetFileAttributes(u"\\Temp\\b.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, a_write_through_move_that_cannot_reach_storage_is_undone)
{
    // Undoing differs in the two rounds: over a file the old target has to come back, while at a
    // new name nothing may remain.
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "over a file" : "to a new name");
        write_host("Temp/new.txt", "new");
        if (replacing)
            write_host("Temp/target.txt", "old");
        {
            // Makes the sync of the folder fail, which a move with MOVEFILE_WRITE_THROUGH depends
            // on. The block ends the failure before the move is tried again.
            ScopedFailure failing("fsync.folder");
            EXPECT_FALSE(MoveFileEx(u"\\Temp\\new.txt", u"\\Temp\\target.txt",
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
            EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
        }
        EXPECT_EQ(read_host("Temp/new.txt"), "new");
        EXPECT_EQ(fs::exists(device_root.host("Temp/target.txt")), replacing);
        // In the second round the target does not exist and reads as empty; the check above tells
        // that apart from an empty file left behind.
        EXPECT_EQ(read_host("Temp/target.txt"), replacing ? "old" : "");

        EXPECT_TRUE(MoveFileEx(
            u"\\Temp\\new.txt", u"\\Temp\\target.txt", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        EXPECT_EQ(read_host("Temp/target.txt"), "new");
        EXPECT_FALSE(fs::exists(device_root.host("Temp/new.txt")));
        // Clears the target so that the second round really moves to a new name.
        EXPECT_TRUE(DeleteFile(u"\\Temp\\target.txt"));
    }
}

TEST_F(FilesTest, attributes_give_size_and_times)
{
    write_host("Temp/sized.txt", "123456");
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesEx(u"\\Temp\\SIZED.txt", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 6u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // After 2000-01-01 in 100-ns units since 1601.
    EXPECT_GT(
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32), 125911584000000000ULL);
}

// Mended: a program that returned from main with a file open closed it, from the handle table's
// destructor, through the table of open files that had gone before it.
TEST_F(FilesTest, a_file_still_open_when_the_program_ends_closes_cleanly)
{
    // Runs in a process of its own, because what is tested happens while a program shuts down,
    // after its main has returned.
    auto role = test_support::run_role("exit_with_a_file_open", device_root.path());
    EXPECT_EQ(role.exit_code, 0) << role.output;
    // Shows that the role got as far as creating its file, so that the exit code of zero means
    // something.
    EXPECT_TRUE(fs::exists(device_root.host("Temp/open.txt")));
}

} // namespace
