#pragma once

// The screen recording a program left behind, read on its own with minizip: the frames it
// holds and whether each is a whole RGB565 bitmap of the screen.

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct RecordingArchive {
    // Why the archive does not open or a frame is not whole; empty when all is well.
    std::string problem;
    std::vector<std::string> frame_names;
};

// Opens the archive and reads every entry to its end, so that each entry's CRC is checked, and
// checks that each is a 70-byte-header RGB565 bitmap of width x height.
RecordingArchive read_recording(const std::filesystem::path& archive, int width, int height);

// A square 16-bit bitmap as the touch indicator, \Temp\HemloRecordPicture.bmp under the
// root: it turns the recorder on at the program's next start.
void install_touch_indicator(const std::filesystem::path& root, int size = 20);

} // namespace test_support
