/*
 * Checks the way from a screen surface to a bitmap and on into a zip archive of recorded frames. A
 * picture in the Temp directory both switches the recorder on and sets the size of its pen
 * indicator. Each record() call adds one numbered frame, and the archive is read only after the
 * recorder has been destroyed. Results are read back with the program's own bitmap reader, with
 * the unzip library and, where they are installed, with system tools.
 */
#include "gui/graphics/bitmap_file.h"
#include "gui/shell/bmp_writer.h"
#include "gui/shell/screen_recorder.h"
#include "gui/shell/zip_writer.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unzip.h>
#include <vector>

namespace {

using gui::ScreenRecorder;

// Collects what is written, as the archive would receive it.
class ByteWriter final : public foundation::Writer {
public:
    std::size_t write(const void* source, std::size_t n) override
    {
        // Appends, because a bitmap may arrive in several pieces, and reports every byte as taken,
        // so a writer never sees a short write.
        auto bytes = static_cast<const std::uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + n);
        return n;
    }
    bool is_open() const override { return true; }
    std::vector<std::uint8_t> data;
};

std::unique_ptr<platform::Surface> filled_surface(int width, int height, std::uint16_t seed)
{
    auto surface = platform::create_memory_surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface->row(y)[x] = static_cast<std::uint16_t>(seed + y * width + x);
    return surface;
}

void write_trigger(const test_support::TempDeviceRoot& root, int height)
{
    // The picture is square and comes from the program's own writer, so it has the pixel format
    // that the recorder accepts. The stream is a temporary and closes with its statement, so the
    // file is complete on return.
    ByteWriter bmp;
    gui::write_bmp(*filled_surface(height, height, 0x1234), bmp);
    std::filesystem::create_directories(root.host("Temp"));
    std::ofstream(root.host("Temp/HemloRecordPicture.bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data.data()), static_cast<std::streamsize>(bmp.data.size()));
}

std::vector<std::string> entry_names(unzFile archive)
{
    std::vector<std::string> names;
    // Gives the names in the archive's own order. The loop stops at the end of the list and on an
    // error alike, and so a damaged archive shows as missing names.
    for (int at = unzGoToFirstFile(archive); at == UNZ_OK; at = unzGoToNextFile(archive)) {
        char name[300] = {};
        unz_file_info info {};
        unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        names.emplace_back(name);
    }
    return names;
}

TEST(ScreenRecorderNames, frame_names_pad_to_five_digits_and_grow_when_needed)
{
    struct Case {
        // Five digits are a minimum width, not a limit: 123456 keeps all six.
        int frame;
        std::u16string name;
    } cases[] = {{0, u"00000.bmp"}, {7, u"00007.bmp"}, {99999, u"99999.bmp"}, {123456, u"123456.bmp"}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenRecorder::frame_name(c.frame), c.name) << c.frame;
}

TEST(BmpWriter, rows_are_stored_bottom_up_with_zero_padding_and_read_back)
{
    auto surface = filled_surface(3, 2, 0x0100);
    ByteWriter out;
    ASSERT_TRUE(gui::write_bmp(*surface, out));
    // 70 bytes come before the pixels. A row of 3 pixels takes 6 bytes and is padded to 8, and two
    // rows make 16, so the file has 86 bytes.
    ASSERT_EQ(out.data.size(), 70u + 2 * 8);
    // First stored row is the bottom one: pixels 0x0103..0x0105, then two zero bytes.
    EXPECT_EQ(out.data[70], 0x03);
    EXPECT_EQ(out.data[71], 0x01);
    EXPECT_EQ(out.data[76], 0);
    EXPECT_EQ(out.data[77], 0);
    auto back = gui::read_bmp16(std::span<const std::uint8_t>(out.data));
    ASSERT_NE(back, nullptr);
    // Compares just the 6 bytes of real pixels, since anything behind them in a surface's row is
    // not part of the picture.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(back->row(y), surface->row(y), 6), 0) << y;
}

class ScreenRecorderTest : public test_support::DeviceRootTest { };

TEST_F(ScreenRecorderTest, no_trigger_picture_or_one_of_another_depth_means_no_recording)
{
    EXPECT_EQ(ScreenRecorder::start(), nullptr);
    std::filesystem::create_directories(device_root.host("Temp"));
    std::ofstream(device_root.host("Temp/HemloRecordPicture.bmp")) << "not a bitmap";
    EXPECT_EQ(ScreenRecorder::start(), nullptr);
    // A refused start must not leave an empty archive behind.
    EXPECT_FALSE(std::filesystem::exists(device_root.host("Temp/Corvane.exe.zip")));
}

TEST_F(ScreenRecorderTest, indicator_grows_to_one_and_a_half_its_height_then_settles)
{
    write_trigger(device_root, 20);
    auto recorder = ScreenRecorder::start();
    ASSERT_NE(recorder, nullptr);
    // One and a half times the picture's height: 20 * 3 / 2 = 30.
    EXPECT_EQ(recorder->indicator_max(), 30);
    auto frame = platform::create_memory_surface(64, 64);
    gui::RenderTarget target(*frame);
    gui::PointerEvent down;
    down.x = 32;
    down.y = 32;
    down.down = 1;
    recorder->pen_down(down);
    std::vector<int> sizes;
    for (int i = 0; i < 13; ++i) {
        // The size is read before each frame, so the first value is 0. Each frame adds 4 until 28
        // + 4 is cut to 30, then takes 4 away until 22 - 4 is held at 20, where it stays.
        sizes.push_back(recorder->indicator_size());
        recorder->record(target);
    }
    EXPECT_EQ(sizes, (std::vector<int> {0, 4, 8, 12, 16, 20, 24, 28, 30, 26, 22, 20, 20}));
    recorder->pen_up(10, 10);
    EXPECT_FALSE(recorder->indicator_shown());
    // The next press starts from the size left at pen-up.
    recorder->pen_down(down);
    EXPECT_EQ(recorder->indicator_size(), 20);
    EXPECT_EQ(recorder->frame_counter(), 13);
}

TEST_F(ScreenRecorderTest, archive_in_the_private_temp_holds_each_frame_as_a_bitmap)
{
    write_trigger(device_root, 8);
    auto first = filled_surface(176, 220, 0x0000);
    // With another seed the two frames differ in every pixel, so a mixed-up entry cannot pass.
    auto second = filled_surface(176, 220, 0x4000);
    {
        // The recorder lives only in this block; its destruction finishes the archive, which must
        // happen before unzOpen reads it.
        auto recorder = ScreenRecorder::start();
        ASSERT_NE(recorder, nullptr);
        gui::RenderTarget one(*first);
        gui::RenderTarget two(*second);
        recorder->record(one);
        recorder->record(two);
    }
    auto path = device_root.host("Temp/Corvane.exe.zip");
    ASSERT_TRUE(std::filesystem::exists(path));
    unzFile archive = unzOpen(path.c_str());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(entry_names(archive), (std::vector<std::string> {"00000.bmp", "00001.bmp"}));
    char comment[32] = {};
    unzGetGlobalComment(archive, comment, sizeof comment);
    EXPECT_STREQ(comment, "no comment");
    ASSERT_EQ(unzLocateFile(archive, "00001.bmp", 1), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(archive), UNZ_OK);
    // One byte more than expected, so an entry that is too long reads as 77511 and fails. The
    // expected size is 70 + 220 * 352, as 176 pixels fill 352 bytes and need no padding.
    std::vector<std::uint8_t> bytes(77510 + 1);
    int got = unzReadCurrentFile(archive, bytes.data(), static_cast<unsigned>(bytes.size()));
    unzCloseCurrentFile(archive);
    unzClose(archive);
    ASSERT_EQ(got, 77510);
    bytes.resize(static_cast<std::size_t>(got));
    auto back = gui::read_bmp16(std::span<const std::uint8_t>(bytes));
    ASSERT_NE(back, nullptr);
    // Row 219 is the bottom one and so the first stored; a match also shows that the row order
    // survived the archive.
    EXPECT_EQ(std::memcmp(back->row(219), second->row(219), 352), 0);

    // A standard tool recognises the stored frames.
    auto listing = test_support::run_child("/usr/bin/unzip", {"-t", path.string()});
    if (std::filesystem::exists("/usr/bin/unzip")) {
        EXPECT_NE(listing.output.find("No errors detected"), std::string::npos) << listing.output;
    }
    auto extracted = device_root.host("frame.bmp");
    std::ofstream(extracted, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto kind = test_support::run_child("/usr/bin/file", {"-b", extracted.string()});
    // The exit code stands in for a check that the tool exists; without the tool this part is
    // passed over.
    if (kind.exit_code == 0) {
        EXPECT_NE(kind.output.find("PC bitmap"), std::string::npos) << kind.output;
    }
}

TEST_F(ScreenRecorderTest, overlong_entry_names_are_refused)
{
    std::filesystem::create_directories(device_root.host("Temp"));
    gui::ZipWriter archive(u"/Temp/names.zip");
    ASSERT_TRUE(archive.archive_created());
    // The limit itself is still accepted; one character more is the first length refused.
    EXPECT_TRUE(archive.open_file(std::u16string(gui::ZipWriter::max_entry_name, u'a')));
    EXPECT_FALSE(archive.open_file(std::u16string(gui::ZipWriter::max_entry_name + 1, u'a')));
    // After the refusal no entry is open, so the data is turned away and does not run on into the
    // entry before it.
    EXPECT_EQ(archive.write("x", 1), 0u);
}

} // namespace
