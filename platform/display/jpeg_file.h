#pragma once

// JPEG pictures through libjpeg-turbo's libjpeg API: contact photos are decoded to RGB565,
// and tests and the demo device write them.

#include "platform/display/frame.h"

#include <memory>
#include <string>

namespace platform {

// Pictures wider or higher than this are refused: a header can claim 65500 x 65500, and no
// photo that the phone shows comes near it.
inline constexpr int largest_jpeg_side = 8192;

// The size the header gives, without decoding; false for a damaged header or a picture
// beyond largest_jpeg_side.
bool jpeg_size(const std::string& bytes, int& width, int& height);

// Decodes to RGB565. With a wanted size the decoder's own scaling (1/8, 1/4, 1/2 or whole)
// gives the smallest picture that still covers it on both axes, so that a small thumbnail of a
// large photo holds at most twice its size on each axis, never the whole picture. An empty frame
// for a damaged file or one beyond largest_jpeg_side.
Frame decode_jpeg(const std::string& bytes, int wanted_width = 0, int wanted_height = 0);

// Takes a decode's rows as they are made: 8-bit red, green, blue and a padding byte a pixel.
class JpegRows {
public:
    virtual void start(int width, int height) = 0;
    virtual void row(const unsigned char* rgbx) = 0;

protected:
    ~JpegRows() = default;
};

// One JPEG whose header is read once, when it is made: its size at once, its pixels (as
// decode_jpeg gives them) whenever they are asked for.
class JpegReader {
public:
    explicit JpegReader(std::string bytes);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // False for a damaged header or a picture beyond largest_jpeg_side; it then decodes nothing.
    bool ok() const { return state != nullptr; }
    int width() const { return picture_width; }
    int height() const { return picture_height; }
    Frame decode(int wanted_width = 0, int wanted_height = 0);
    // The same decode's rows, top to bottom, without a picture made of them; false, with the
    // rows handed so far, for a damaged file.
    bool decode_rows(int wanted_width, int wanted_height, JpegRows& rows);

private:
    struct State;

    std::string bytes;
    std::unique_ptr<State> state;
    int picture_width = 0;
    int picture_height = 0;
};

// Baseline JPEG of the frame at the quality (1 to 100); empty for an empty frame.
std::string encode_jpeg(const Frame& frame, int quality = 90);

} // namespace platform
