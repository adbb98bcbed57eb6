/*
 * Checks how files, storage cards and special folders are listed and named, and what path the
 * running program reports. Most tests prepare entries on the host or a host setting, then ask
 * through the phone's functions and compare names, sizes and the last error. Searches follow one
 * course: the first call returns both a handle and the first entry, further calls overwrite the
 * same data, and the handle is closed at the end.
 */
#include "platform/fs/find_file.h"

#include "platform/fs/files.h"
#include "platform/fs/special_folders.h"
#include "platform/fs/volumes.h"
#include "platform/host_settings.h"
#include "platform/process/module_path.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using FindFileTest = test_support::DeviceRootTest;

// Returns the matches in the order the search gives them, so callers can check sorting. A search
// that can't start gives an empty list.
std::vector<std::u16string> names_of(const char16_t* pattern)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // The body runs before the first FindNextFile because FindFirstFile has already filled data; a
    // plain while loop would lose the first name.
    do
        names.emplace_back(data.cFileName);
    while (FindNextFile(find, &data));
    // Asked before FindClose, which might change the last error. It tells a finished listing from
    // one that broke off.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
}

TEST(PatternTest, stars_and_question_marks_match_without_case)
{
    struct Case {
        std::u16string_view name, pattern;
        bool matches;
    } cases[] = {
        {u"Corvane.exe", u"*.EXE", true},
        {u"Corvane.exe", u"*.*", true},
        {u"README", u"*.*", true},
        {u"a.lng", u"?.lng", true},
        {u"ab.lng", u"?.lng", false},
        {u"skin.skin.bak", u"*.skin", false},
        {u"x", u"*", true},
        {u"abcabd", u"*abd", true},
        {u"donotsearch", u"do_not_search", false},
        {u"Ärger.txt", u"ä*", true},
    };
    // "*.*" also fits a name without a dot. In "abcabd" the star must try again: "ab" at the start
    // is followed by c, so the match for "abd" begins at offset 3. An underscore stands only for
    // itself.
    for (const auto& c : cases)
        EXPECT_EQ(matches_pattern(c.name, c.pattern), c.matches) << fs::path(std::u16string(c.name)).string();
}

TEST_F(FindFileTest, entries_come_sorted_without_case)
{
    for (const char* name : {"b.txt", "C.txt", "a.TXT", "skip.bin"})
        std::ofstream(device_root.host("Temp") / name) << name;
    fs::create_directory(device_root.host("Temp/Dir.txt"));

    // Plain character order would put the capitals C and D before a and b. The folder is listed
    // among the files, and the last search shows that a pattern without wildcards returns the
    // stored spelling.
    EXPECT_EQ(
        names_of(u"\\Temp\\*.txt"), (std::vector<std::u16string> {u"a.TXT", u"b.txt", u"C.txt", u"Dir.txt"}));
    EXPECT_EQ(names_of(u"\\TEMP\\B.TXT"), std::vector<std::u16string> {u"b.txt"});
    WIN32_FIND_DATA data;
    EXPECT_EQ(FindFirstFile(u"\\Temp\\*.none", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFile(u"\\Missing\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FindFileTest, storage_cards_come_from_the_host_settings)
{
    // The last entry has no size and is passed over, so the listing ends after the two cards.
    ASSERT_TRUE(set_host_setting("storage_cards", "Storage Card:2000000,Small:1000000,broken"));
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFlashCard(&data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"Storage Card");
    ASSERT_TRUE(FindNextFlashCard(find, &data));
    EXPECT_EQ(std::u16string(data.cFileName), u"Small");
    EXPECT_FALSE(FindNextFlashCard(find, &data));
    FindClose(find);

    // The stream can't create the card's folder, so that has to exist by now. The file's 1000
    // bytes count against the card's size: 2000000 - 1000 leaves 1999000 free.
    std::ofstream(device_root.host("Storage Card/file.bin")) << std::string(1000, 'x');
    ULARGE_INTEGER free, total;
    ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\storage card\\", &free, &total, nullptr));
    EXPECT_EQ(total.QuadPart, 2000000u);
    EXPECT_EQ(free.QuadPart, 2000000u - 1000u);
    ASSERT_TRUE(GetDiskFreeSpaceEx(u"\\My Documents", nullptr, &total, nullptr));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_FALSE(GetDiskFreeSpaceEx(u"\\Nowhere", nullptr, &total, nullptr));
}

TEST_F(FindFileTest, no_storage_card_means_no_more_files)
{
    WIN32_FIND_DATA data;
    // No cards are set here. Unlike a file search without a match, this reports
    // ERROR_NO_MORE_FILES, not ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
}

TEST_F(FindFileTest, special_folders_name_the_phone_folders)
{
    struct Case {
        int csidl;
        std::u16string_view path;
    } cases[] = {
        {CSIDL_PERSONAL, u"\\My Documents"},
        {CSIDL_WINDOWS, u"\\Windows"},
        {CSIDL_STARTUP, u"\\Windows\\StartUp"},
        {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
        {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
        {CSIDL_PROGRAM_FILES, u"\\Program Files"},
    };
    for (const auto& c : cases) {
        char16_t buffer[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buffer, c.csidl, FALSE));
        EXPECT_EQ(std::u16string_view(buffer), c.path);
        // The path must also lead to something that exists, not just have the right text.
        EXPECT_NE(GetFileAttributes(buffer), INVALID_FILE_ATTRIBUTES);
    }
    char16_t buffer[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, buffer, 0x7777, FALSE));
}

// The program's name belongs to the whole process: the cases after this one keep Corvane.exe.
class ProgramNamed {
public:
    explicit ProgramNamed(std::u16string name) { set_program_file_name(std::move(name)); }
    ~ProgramNamed() { set_program_file_name(saved); }
    ProgramNamed(const ProgramNamed&) = delete;
    ProgramNamed& operator=(const ProgramNamed&) = delete;

private:
    // Members are initialised before the constructor's body runs, so this holds the old name by
    // the time the new one is set. Copying is deleted because a copy would restore the name a
    // second time.
    const std::u16string saved = program_file_name();
};

TEST(ModulePathTest, names_the_running_program_in_the_install_folder)
{
    char16_t buffer[64];
    // The count leaves out the terminator: 14 characters up to "Files", 8 for the next folder with
    // its backslash and 12 for the program, 34 in all.
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, 64), 34u);
    EXPECT_EQ(std::u16string_view(buffer), u"\\Program Files\\Corvane\\Corvane.exe");
    const ProgramNamed wakeward(u"Wakeward.exe");
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, 64), 35u);
    EXPECT_EQ(std::u16string_view(buffer), u"\\Program Files\\Corvane\\Wakeward.exe");

    // When the path doesn't fit, the result is the buffer's size, and the text is cut to 9
    // characters so that the terminator still has room.
    EXPECT_EQ(GetModuleFileName(nullptr, buffer, 10), 10u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string_view(buffer), u"\\Program ");
}

} // namespace
