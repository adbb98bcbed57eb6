/*
 * Checks how device paths, written with either slash and in any case, are turned into host paths
 * under a temporary root. A small tree with a link and non-ASCII names is built before each test.
 * The mapped paths are compared with the real host names, and some paths must be refused
 * altogether.
 */
#include "platform/fs/path_mapper.h"

#include "platform/utf16.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PathMapperTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        fs::create_directories(device_root.host("Program Files/Corvane/skins"));
        // The unnamed stream is closed at the end of the statement, so the file is on disk before
        // any path is looked up.
        std::ofstream(device_root.host("Program Files/Corvane/skins/Back.bmp")) << "x";
        fs::create_directories(device_root.host("Program Files/Corvane/B\u00fccher"));
        // The last character lies outside the basic plane: two UTF-16 units in a device path but
        // four bytes in the UTF-8 host name.
        std::ofstream(device_root.host("Program Files/Corvane/B\u00fccher/\u00dcber \U0001F600.bmp")) << "x";
        // The link's parent folder must already exist, as making a link does not create it.
        fs::create_directory_symlink(
            device_root.host("Program Files/Corvane"), device_root.host("My Documents/installed"));
    }

    // Only the root is made canonical. Resolving the whole path would follow a link at its end and
    // would fail for a file that does not exist.
    fs::path real(const char* relative) const { return fs::canonical(device_root.path()) / relative; }
};

} // namespace

// A path given in the stored case is answered in one look-up; every other path takes the walk
// that finds names in any case and follows the links that stay inside the root. Both must give
// the same answers.
TEST_F(PathMapperTest, every_way_to_name_a_file_maps_to_it)
{
    // A link in the middle of a path is replaced by its target, while a link named last stays
    // itself, even with a trailing slash. In the rows with changed case only the ASCII letters
    // differ.
    const struct {
        const char16_t* ce;
        const char* host;
    } cases[] = {
        {u"\\Program Files\\Corvane\\skins\\Back.bmp", "Program Files/Corvane/skins/Back.bmp"},
        {u"/program files/CORVANE/Skins/back.BMP", "Program Files/Corvane/skins/Back.bmp"},
        {u"\\Program Files\\.\\Corvane\\skins\\Back.bmp", "Program Files/Corvane/skins/Back.bmp"},
        {u"\\Program Files\\Corvane\\..\\Corvane\\skins\\Back.bmp", "Program Files/Corvane/skins/Back.bmp"},
        {u"\\My Documents\\installed\\skins\\Back.bmp", "Program Files/Corvane/skins/Back.bmp"},
        {u"\\My Documents\\installed", "My Documents/installed"},
        {u"\\\\Program Files//Corvane\\/skins\\Back.bmp", "Program Files/Corvane/skins/Back.bmp"},
        {u"\\My Documents\\installed\\", "My Documents/installed"},
        {u"\\Program Files\\Corvane\\B\u00fccher\\\u00dcber \U0001F600.bmp",
            "Program Files/Corvane/B\u00fccher/\u00dcber \U0001F600.bmp"},
        {u"\\program files\\corvane\\b\u00fcCHER\\\u00dcber \U0001F600.BMP",
            "Program Files/Corvane/B\u00fccher/\u00dcber \U0001F600.bmp"},
    };
    for (const auto& c : cases) {
        const auto mapped = map_ce_path(c.ce);
        ASSERT_TRUE(mapped) << platform::utf16_to_utf8(c.ce);
        EXPECT_TRUE(mapped->exists);
        EXPECT_EQ(mapped->host, real(c.host));
    }
}

TEST_F(PathMapperTest, the_host_folder_and_names_the_device_refuses_are_not_mapped)
{
    EXPECT_FALSE(map_ce_path(u"\\.host\\settings"));
    // The refusal must ignore case, as name look-up does, or another spelling would reach the
    // host's folder.
    EXPECT_FALSE(map_ce_path(u"\\.HOST\\settings"));
    EXPECT_FALSE(map_ce_path(u"\\Temp\\a:b.txt"));
    // Steps above the root, so there is no place inside it to map to.
    EXPECT_FALSE(map_ce_path(u"\\..\\x.txt"));
    // A missing file is not a refusal: it still gets a host path, where it could be created, and
    // is marked as not existing.
    const auto missing = map_ce_path(u"\\Program Files\\Corvane\\skins\\New.bmp");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->exists);
    EXPECT_EQ(missing->host, real("Program Files/Corvane/skins/New.bmp"));
}
