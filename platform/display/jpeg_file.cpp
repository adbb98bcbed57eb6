#include "platform/display/jpeg_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace platform {

namespace {

constexpr int rgb_bytes = 3;

// The manager must stay the first member: libjpeg knows only its address, and jump_out casts that
// back to the whole ErrorExit.
struct ErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// A damaged file is answered with an empty result, not with lines on stderr or an exit.
[[noreturn]] void jump_out(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// Warnings arrive here too; ignoring them lets libjpeg carry on with data it can recover from.
void stay_quiet(j_common_ptr, int)
{
}

void no_message(j_common_ptr)
{
}

void quiet_errors(ErrorExit& errors)
{
    // Fills in all the default handlers, so the replacements must follow it.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jump_out;
    errors.manager.emit_message = stay_quiet;
    errors.manager.output_message = no_message;
}

// The libjpeg structure of one read, released whatever path the codec took.
class Decompressor {
public:
    Decompressor()
    {
        quiet_errors(errors);
        // Set before the create call, which may already report an error through it.
        info.err = &errors.manager;
    }
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    // A copy's info.err would still point into the original object.
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    ErrorExit errors;
    jpeg_decompress_struct info {};
    bool created = false;
};

class Compressor {
public:
    Compressor()
    {
        quiet_errors(errors);
        info.err = &errors.manager;
    }
    ~Compressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(output);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    ErrorExit errors;
    jpeg_compress_struct info {};
    bool created = false;
    // jpeg_mem_dest allocates the buffer, and finishing the compression stores its final address
    // and size here. Read both only after compress has returned true.
    unsigned char* output = nullptr;
    unsigned long output_size = 0;
};

bool fits(JDIMENSION width, JDIMENSION height)
{
    return width > 0 && height > 0 && width <= static_cast<JDIMENSION>(largest_jpeg_side)
        && height <= static_cast<JDIMENSION>(largest_jpeg_side);
}

// The calls that may end in the long jump live in these functions alone: nothing with a
// destructor is made between the setjmp and the return.
bool read_header(Decompressor& d, const std::string& bytes)
{
    // Returns 0 when first called and 1 when jump_out comes back here.
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    // libjpeg reads straight from the string without copying it, so bytes must live until the last
    // row is read.
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK && fits(d.info.image_width, d.info.image_height);
}

// The same file again from its start, after a read that ended or failed.
bool read_header_again(Decompressor& d, const std::string& bytes)
{
    if (setjmp(d.errors.jump))
        return false;
    jpeg_abort_decompress(&d.info);
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<unsigned long>(bytes.size()));
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK && fits(d.info.image_width, d.info.image_height);
}

// The smallest of 1/8, 1/4 and 1/2 whose picture still covers the wanted size, or the whole
// picture. The decoder's vector transforms make these scales; the other eighths take plain ones
// that cost several times as much for fewer pixels, and are further from the picture's own
// average once filtered to the thumbnail.
unsigned scale_eighths(const jpeg_decompress_struct& info, int wanted_width, int wanted_height)
{
    if (wanted_width <= 0 || wanted_height <= 0)
        return 8;
    for (unsigned n = 1; n < 8; n *= 2) {
        unsigned long long w = (static_cast<unsigned long long>(info.image_width) * n + 7) / 8;
        unsigned long long h = (static_cast<unsigned long long>(info.image_height) * n + 7) / 8;
        if (w >= static_cast<unsigned long long>(wanted_width)
            && h >= static_cast<unsigned long long>(wanted_height))
            return n;
    }
    return 8;
}

// The decoder gives 8-bit channels with a fourth byte for padding, which its vector colour
// conversion fills fastest; each pixel is then packed to RGB565 by the top bits of each channel,
// as the decoder's own packing without dithering would.
constexpr int rgbx_bytes = 4;
// Rows decoded at a time before they are packed into the frame.
constexpr int strip_rows = 16;

bool start(Decompressor& d, unsigned eighths)
{
    if (setjmp(d.errors.jump))
        return false;
    d.info.out_color_space = JCS_EXT_RGBX;
    d.info.scale_num = eighths;
    d.info.scale_denom = 8;
    jpeg_start_decompress(&d.info);
    return d.info.output_width > 0 && d.info.output_height > 0;
}

void pack_rows(const unsigned char* rgbx, std::size_t count, std::uint16_t* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = rgbx + i * rgbx_bytes;
        out[i] = static_cast<std::uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
    }
}

// The strip's rows point into its buffer, strip_rows of the output's width.
bool read_rows(Decompressor& d, std::vector<JSAMPROW>& strip, JpegRows& rows)
{
    if (setjmp(d.errors.jump))
        return false;
    while (d.info.output_scanline < d.info.output_height) {
        const JDIMENSION read
            = jpeg_read_scanlines(&d.info, strip.data(), static_cast<JDIMENSION>(strip.size()));
        if (read == 0)
            return false;
        for (JDIMENSION y = 0; y < read; ++y)
            rows.row(strip[y]);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// Packs the rows into a frame.
class FrameRows final : public JpegRows {
public:
    void start(int width, int height) override { frame = Frame::black(width, height); }
    void row(const unsigned char* rgbx) override
    {
        pack_rows(rgbx, static_cast<std::size_t>(frame.width),
            frame.pixels.data() + static_cast<std::size_t>(frame.width) * at++);
    }

    Frame frame;

private:
    std::size_t at = 0;
};

bool compress(Compressor& c, const Frame& frame, int quality, std::vector<unsigned char>& row)
{
    if (setjmp(c.errors.jump))
        return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    jpeg_mem_dest(&c.info, &c.output, &c.output_size);
    c.info.image_width = static_cast<JDIMENSION>(frame.width);
    c.info.image_height = static_cast<JDIMENSION>(frame.height);
    c.info.input_components = rgb_bytes;
    c.info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also set a quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        const std::uint16_t* in
            = frame.pixels.data() + static_cast<std::size_t>(c.info.next_scanline) * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            // The high bits are repeated in the low ones so that the full range is reached: red 31
            // becomes 248 | 7 = 255, where a shift alone would stop at 248.
            const unsigned r = in[x] >> 11, g = (in[x] >> 5) & 0x3F, b = in[x] & 0x1F;
            row[x * rgb_bytes] = static_cast<unsigned char>(r << 3 | r >> 2);
            row[x * rgb_bytes + 1] = static_cast<unsigned char>(g << 2 | g >> 4);
            row[x * rgb_bytes + 2] = static_cast<unsigned char>(b << 3 | b >> 2);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c.info, rows, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

// The rows of a file whose header has just been read.
bool decode_read_header(Decompressor& d, int wanted_width, int wanted_height, JpegRows& rows)
{
    if (!start(d, scale_eighths(d.info, wanted_width, wanted_height)))
        return false;
    const auto width = static_cast<std::size_t>(d.info.output_width);
    const std::size_t row_bytes = width * rgbx_bytes;
    const std::size_t strip_height = std::min<std::size_t>(strip_rows, d.info.output_height);
    std::vector<unsigned char> buffer(row_bytes * strip_height);
    std::vector<JSAMPROW> strip(strip_height);
    for (std::size_t y = 0; y < strip_height; ++y)
        strip[y] = buffer.data() + y * row_bytes;
    rows.start(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height));
    return read_rows(d, strip, rows);
}

Frame decode_read_header(Decompressor& d, int wanted_width, int wanted_height)
{
    FrameRows rows;
    if (!decode_read_header(d, wanted_width, wanted_height, rows))
        return {};
    return std::move(rows.frame);
}

} // namespace

// On failure width and height keep the caller's values.
bool jpeg_size(const std::string& bytes, int& width, int& height)
{
    Decompressor d;
    if (bytes.empty() || !read_header(d, bytes))
        return false;
    width = static_cast<int>(d.info.image_width);
    height = static_cast<int>(d.info.image_height);
    return true;
}

Frame decode_jpeg(const std::string& bytes, int wanted_width, int wanted_height)
{
    Decompressor d;
    if (bytes.empty() || !read_header(d, bytes))
        return {};
    return decode_read_header(d, wanted_width, wanted_height);
}

struct JpegReader::State {
    Decompressor d;
    // The header read last has not been decoded from yet.
    bool header_unused = true;
};

JpegReader::JpegReader(std::string file)
    : bytes(std::move(file))
    , state(std::make_unique<State>())
{
    if (bytes.empty() || !read_header(state->d, bytes)) {
        state.reset();
        return;
    }
    picture_width = static_cast<int>(state->d.info.image_width);
    picture_height = static_cast<int>(state->d.info.image_height);
}

JpegReader::~JpegReader() = default;

Frame JpegReader::decode(int wanted_width, int wanted_height)
{
    FrameRows rows;
    if (!decode_rows(wanted_width, wanted_height, rows))
        return {};
    return std::move(rows.frame);
}

bool JpegReader::decode_rows(int wanted_width, int wanted_height, JpegRows& rows)
{
    if (!state)
        return false;
    if (!state->header_unused && !read_header_again(state->d, bytes))
        return false;
    state->header_unused = false;
    return decode_read_header(state->d, wanted_width, wanted_height, rows);
}

std::string encode_jpeg(const Frame& frame, int quality)
{
    if (frame.empty() || frame.width > largest_jpeg_side || frame.height > largest_jpeg_side)
        return {};
    Compressor c;
    std::vector<unsigned char> row(static_cast<std::size_t>(frame.width) * rgb_bytes);
    // A quality outside 1 to 100 is moved to the nearer end: 0 becomes 1, 250 becomes 100.
    if (!compress(c, frame, quality < 1 ? 1 : quality > 100 ? 100 : quality, row))
        return {};
    // Copied out before the Compressor's destructor frees the buffer.
    return std::string(reinterpret_cast<const char*>(c.output), c.output_size);
}

} // namespace platform
