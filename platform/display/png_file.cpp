#include "platform/display/png_file.h"

#include "platform/base/output_target.h"

#include <cstring>
#include <fstream>
#include <png.h>
#include <vector>

namespace platform {

namespace {

// Frames are at most a few screens; this bounds what a corrupt file can make us allocate.
constexpr std::uint32_t largest_side = 8192;
constexpr std::size_t rgb_bytes = 3;

struct Source {
    const std::string& bytes;
    std::size_t at = 0;
};

void read_source(png_structp png, png_bytep out, std::size_t n)
{
    auto& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (n > source.bytes.size() - source.at)
        png_error(png, "the file ends early");
    std::memcpy(out, source.bytes.data() + source.at, n);
    source.at += n;
}

void append_output(png_structp png, png_bytep data, std::size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void flush_output(png_structp)
{
}

// A damaged file is answered with an empty frame, not with lines on stderr.
[[noreturn]] void fail_quietly(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp)
{
}

// The libpng structures of one read or write, released whatever path the codec took.
class PngHandles {
public:
    enum class Direction : unsigned char { read, write };

    explicit PngHandles(Direction direction)
        : direction(direction)
    {
        png = direction == Direction::read
            ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, ignore_warning)
            : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_quietly, ignore_warning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngHandles()
    {
        if (direction == Direction::read)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        else
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    PngHandles(const PngHandles&) = delete;
    PngHandles& operator=(const PngHandles&) = delete;

    bool ok() const { return png != nullptr && info != nullptr; }

    Direction direction;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Every pixel format a PNG can hold comes out as 8-bit RGB: palettes and grey are expanded,
// 16-bit channels keep their high byte and an alpha channel is dropped, so that golden images
// from any tool compare by their stored colours.
void ask_for_rgb8(png_structp png)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
}

// The calls that may end in libpng's long jump live here alone: nothing with a destructor is
// created between the setjmp and the return, and everything they fill belongs to the caller.
bool read_header(const PngHandles& handles, png_uint_32& width, png_uint_32& height)
{
    if (setjmp(png_jmpbuf(handles.png)))
        return false;
    png_set_user_limits(handles.png, largest_side, largest_side);
    png_read_info(handles.png, handles.info);
    width = png_get_image_width(handles.png, handles.info);
    height = png_get_image_height(handles.png, handles.info);
    ask_for_rgb8(handles.png);
    png_read_update_info(handles.png, handles.info);
    return png_get_rowbytes(handles.png, handles.info) == rgb_bytes * width;
}

bool read_pixels(const PngHandles& handles, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(handles.png)))
        return false;
    png_read_image(handles.png, rows);
    png_read_end(handles.png, nullptr);
    return true;
}

bool write_pixels(const PngHandles& handles, const Frame& frame, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(handles.png)))
        return false;
    png_set_IHDR(handles.png, handles.info, static_cast<png_uint_32>(frame.width),
        static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(handles.png, handles.info);
    png_write_image(handles.png, rows);
    png_write_end(handles.png, nullptr);
    return true;
}

std::vector<png_bytep> row_pointers(std::vector<std::uint8_t>& rgb, std::size_t width, std::size_t height)
{
    std::vector<png_bytep> rows(height);
    for (std::size_t y = 0; y < height; ++y)
        rows[y] = rgb.data() + y * width * rgb_bytes;
    return rows;
}

// Each RGB565 channel is widened by repeating its top bits, so that white stays white.
std::vector<std::uint8_t> rgb_from(const Frame& frame)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(frame.pixels.size() * rgb_bytes);
    for (const std::uint16_t p : frame.pixels) {
        const unsigned r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        rgb.push_back(static_cast<std::uint8_t>(r << 3 | r >> 2));
        rgb.push_back(static_cast<std::uint8_t>(g << 2 | g >> 4));
        rgb.push_back(static_cast<std::uint8_t>(b << 3 | b >> 2));
    }
    return rgb;
}

} // namespace

std::string encode_png(const Frame& frame)
{
    if (frame.empty())
        return {};
    PngHandles handles(PngHandles::Direction::write);
    if (!handles.ok())
        return {};
    std::string out;
    std::vector<std::uint8_t> rgb = rgb_from(frame);
    std::vector<png_bytep> rows
        = row_pointers(rgb, static_cast<std::size_t>(frame.width), static_cast<std::size_t>(frame.height));
    png_set_write_fn(handles.png, &out, append_output, flush_output);
    if (!write_pixels(handles, frame, rows.data()))
        return {};
    return out;
}

Frame decode_png(const std::string& bytes)
{
    PngHandles handles(PngHandles::Direction::read);
    if (!handles.ok())
        return {};
    Source source {bytes};
    png_set_read_fn(handles.png, &source, read_source);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!read_header(handles, width, height) || width == 0 || height == 0)
        return {};
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * rgb_bytes);
    std::vector<png_bytep> rows = row_pointers(rgb, width, height);
    if (!read_pixels(handles, rows.data()))
        return {};
    Frame frame = Frame::black(static_cast<int>(width), static_cast<int>(height));
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint8_t* p = rgb.data() + i * rgb_bytes;
        frame.pixels[i] = static_cast<std::uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
    }
    return frame;
}

std::string write_png_file(const Frame& frame, const std::filesystem::path& path)
{
    std::string bytes = encode_png(frame);
    if (bytes.empty())
        return path.string() + ": the frame cannot be encoded";
    return write_output_file(path, bytes);
}

bool write_png(const Frame& frame, const std::filesystem::path& path)
{
    return write_png_file(frame, path).empty();
}

} // namespace platform
