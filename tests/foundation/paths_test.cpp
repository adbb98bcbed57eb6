/*
 * Covers path handling from text to disk: macros are expanded and paths split, joined and
 * compared, then folders, storage cards and single files are looked up on a temporary device root.
 * Input may use either slash, while expanded and joined paths come back with backslashes. The
 * tests of pure path text and of library loading need no device root. Lookups that find nothing
 * give empty or zero results here.
 */
#include "foundation/paths.h"

#include "foundation/file_info.h"
#include "foundation/find_files.h"
#include "foundation/library.h"
#include "foundation/registry.h"
#include "log_text.h"
#include "platform/host_settings.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace foundation;
namespace fs = std::filesystem;

namespace {

using PathsTest = test_support::DeviceRootTest;

// Turns UTF-16 into a string the test output can show, and leaves the separators as they are.
std::string narrow(const std::u16string& text)
{
    return fs::path(text).string();
}

TEST_F(PathsTest, every_macro_expands_at_the_start_only)
{
    // The last three rows hold nothing to expand: no macro, one in the wrong letter case, and one
    // that is not at the start. Their slashes are still turned into backslashes.
    struct Case {
        std::u16string path, expanded;
    } cases[] = {
        {u"%app_full_name%", u"\\Program Files\\Corvane\\Corvane.exe"},
        {u"%app_path%", u"\\Program Files\\Corvane"},
        {u"%app_path%/skins/bin", u"\\Program Files\\Corvane\\skins\\bin"},
        {u"%app_name%.txt", u"Corvane.exe.txt"},
        {u"%my_documents%/a", u"\\My Documents\\a"},
        {u"%windows%", u"\\Windows"},
        {u"%startup%", u"\\Windows\\StartUp"},
        {u"%programs%", u"\\Windows\\Start Menu\\Programs"},
        {u"%start_menu%", u"\\Windows\\Start Menu"},
        {u"%program_files%", u"\\Program Files"},
        {u"/Temp/x.txt", u"\\Temp\\x.txt"},
        {u"%APP_PATH%/x", u"%APP_PATH%\\x"},
        {u"/a/%app_path%", u"\\a\\%app_path%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand_path(c.path), c.expanded) << narrow(c.path);
    EXPECT_EQ(expand_path_narrow(u"%app_path%/x"), "\\Program Files\\Corvane\\x");
}

TEST(PathTextTest, path_pieces_follow_both_separators)
{
    // The dot belongs to the folder, not to the name after the last separator, so nothing is cut
    // off.
    EXPECT_EQ(get_file_title(u"\\a.b\\c"), u"c");
    EXPECT_EQ(get_file_title(u"x.tar.gz"), u"x.tar");
    EXPECT_EQ(find_extension_dot(u"a/b"), -1);
    EXPECT_EQ(find_extension_dot(u"a/b.c"), 3);
    // The separator stays with the folder part, so folder part and file name put together give the
    // path again.
    EXPECT_EQ(get_dir_part(u"a/b\\c"), u"a/b\\");
    EXPECT_EQ(get_dir_part(u"c"), u"");
    EXPECT_EQ(get_file_name(u"a/b\\c.d"), u"c.d");
    // A trailing slash does not count as a level: "a/b/" is treated as "a/b", whose parent is
    // "a/".
    EXPECT_EQ(get_parent_dir(u"a/b/"), u"a/");
    EXPECT_EQ(strip_trailing_slash(u"a\\"), u"a");
    EXPECT_EQ(to_forward_slashes(u"\\a\\b"), u"/a/b");
    EXPECT_EQ(join_path(u"\\", u"Storage Card"), u"\\Storage Card");
    // An empty folder adds no separator, which would turn a relative name into one at the root.
    EXPECT_EQ(join_path(u"", u"x"), u"x");
    EXPECT_EQ(join_path(u"a/", u"x"), u"a\\x");
}

TEST_F(PathsTest, paths_compare_as_text_without_case)
{
    EXPECT_TRUE(same_path(u"%app_path%/Pages.DB", u"\\Program Files\\Corvane\\pages.db\\"));
    // The test is a plain text prefix without a separator after it, so "Storage Card2" counts as
    // under "Storage Card".
    EXPECT_TRUE(path_is_under(u"\\Storage Card", u"\\Storage Card2\\My Documents"));
    EXPECT_FALSE(path_is_under(u"\\Storage Card", u"\\Stor"));
}

class Recorder final : public FindVisitor {
public:
    bool on_file(const std::u16string& path) override
    {
        visits.push_back("file " + narrow(path));
        // Returning false ends the listing of the current folder; here any path containing "stop"
        // does so.
        return narrow(path).find("stop") == std::string::npos;
    }
    bool on_directory(const std::u16string& path) override
    {
        visits.push_back("dir " + narrow(path));
        return true;
    }
    std::vector<std::string> visits;
};

TEST_F(PathsTest, a_recursive_walk_visits_each_folder_after_reporting_it_and_stops_per_level)
{
    for (const char* file : {"Temp/w/a.txt", "Temp/w/b.txt", "Temp/w/one/astop.txt", "Temp/w/one/b.txt",
             "Temp/w/two/c.txt", "Temp/w/two/x.bin"}) {
        fs::create_directories(device_root.host(file).parent_path());
        std::ofstream(device_root.host(file)) << "x";
    }
    Recorder recorder;
    EXPECT_TRUE(find_files(recorder, u"/Temp/w", u"*.txt", u"*", Recurse::yes));
    // In "one" the walk ends at astop.txt, so its b.txt is missing, yet the walk goes on to "two"
    // and still returns true. There x.bin fails the file mask. The starting folder keeps its
    // slashes as given, and deeper parts are added with backslashes.
    EXPECT_EQ(recorder.visits,
        (std::vector<std::string> {"file /Temp/w\\a.txt", "file /Temp/w\\b.txt", "dir /Temp/w\\one",
            "file /Temp/w\\one\\astop.txt", "dir /Temp/w\\two", "file /Temp/w\\two\\c.txt"}));

    FileCollector files_only;
    // No folder matches this mask, so none is reported or entered, and only the two files directly
    // in "w" are found.
    find_files(files_only, u"/Temp/w", u"*", u"do_not_search", Recurse::yes);
    EXPECT_EQ(files_only.files.size(), 2u);
    EXPECT_TRUE(files_only.directories.empty());

    FileCollector missing;
    // A folder that does not exist counts as an empty walk, not as a failure.
    EXPECT_TRUE(find_files(missing, u"/Temp/none", u"*", u"*", Recurse::yes));
    EXPECT_TRUE(missing.files.empty());
}

TEST_F(PathsTest, drives_are_cards_above_a_million_bytes_without_my_documents)
{
    // Each entry is a name and a size in bytes. Exactly 1000000 is not enough, and "My Documents"
    // is left out by name despite its size.
    ASSERT_TRUE(platform::set_host_setting(
        "storage_cards", "Big:2000000,Exact:1000000,My Documents:5000000,Storage Card:8000000"));
    reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    DriveCollector drives;
    EXPECT_TRUE(find_drives(drives));
    EXPECT_EQ(drives.drives, (std::vector<std::u16string> {u"\\Big", u"\\Storage Card"}));
    EXPECT_EQ(log_text(device_root.path()),
        "find_drives: mydoc={\\My Documents}\n"
        "returning result={\\Big}\n"
        "skipping result={\\Exact}\n"
        "skipping result={\\My Documents}\n"
        "returning result={\\Storage Card}\n");
    EXPECT_EQ(get_volume_size(u"/Big/"), 2000000u);
    EXPECT_EQ(get_volume_size(u"/None"), 0u);
}

TEST_F(PathsTest, file_info_snapshots_a_path_or_reports_it_missing)
{
    std::ofstream(device_root.host("Temp/info.txt")) << "12345";
    // The letter case differs from the host file on purpose: device paths are found without regard
    // to case.
    FileInfo info(u"/temp/INFO.txt");
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size, 5u);
    EXPECT_GT(info.last_write_time.count(), 0);
    FileInfo folder(u"/Temp/");
    EXPECT_TRUE(folder.exists());
    // 0x10 is the directory attribute; the trailing slash in the path does not hinder the lookup.
    EXPECT_TRUE(folder.attributes & 0x10);

    FileInfo missing(u"/Temp/none.txt");
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.last_error, platform::ERROR_FILE_NOT_FOUND);
}

TEST(LibraryTest, a_module_that_does_not_load_holds_nothing)
{
    Library library(u"missing.dll");
    EXPECT_EQ(library.module(), nullptr);
    // Asking for an entry without a loaded module gives null too, so one check on the entry is
    // enough.
    EXPECT_EQ(library.entry(u"SndGetSound"), nullptr);
}

} // namespace
