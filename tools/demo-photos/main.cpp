// Draws the demo device's contact photos into a folder: a head and shoulders on a coloured
// ground, written whole as PNG or JPEG by the photo's name.

#include "platform/base/output_target.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

struct Colour {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

// The ending of name chooses the file format, and size is the side of the square picture in
// pixels.
struct Photo {
    const char* name;
    Colour ground;
    Colour figure;
    int size;
};

constexpr Photo photos[] = {
    {"ann.png", {0x5b, 0x8d, 0xd6}, {0xf2, 0xd0, 0xa9}, 96},
    {"bo.jpg", {0x3c, 0xa5, 0x6b}, {0x8d, 0x5a, 0x3b}, 120},
    {"carla.png", {0xd6, 0x6a, 0x5b}, {0xe8, 0xb8, 0x8a}, 64},
    {"dev.jpg", {0x7a, 0x5b, 0xd6}, {0xc6, 0x8e, 0x62}, 80},
};

using Rows = std::vector<unsigned char>;

// Returns rows from top to bottom, three bytes per pixel with no padding between rows; both
// writers compute their row positions from that layout.
Rows draw(const Photo& photo)
{
    Rows pixels(static_cast<std::size_t>(photo.size) * photo.size * 3);
    int n = photo.size;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int dx = x - n / 2;
            int head_dy = y - n * 2 / 5;
            int body_dy = y - n;
            // Squared distances avoid roots. The head is a circle of radius n/5 centred two fifths
            // down, the body one of radius 2n/5 centred on the bottom edge, so only its upper half
            // shows. For n = 120 the head is centred at row 48 with radius 24, and the shoulders
            // begin near row 72.
            bool head = dx * dx + head_dy * head_dy < n * n / 25;
            bool body = dx * dx + body_dy * body_dy < n * n * 4 / 25;
            const Colour& colour = head || body ? photo.figure : photo.ground;
            unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * n + x) * 3];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
        }
    }
    return pixels;
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp)
{
}

bool encode_png(const Photo& photo, Rows& pixels, std::string& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png_bytes, no_flush);
    png_set_IHDR(png, info, photo.size, photo.size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < photo.size; ++y)
        png_write_row(png, &pixels[static_cast<std::size_t>(y) * photo.size * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encode_jpeg(const Photo& photo, Rows& pixels, std::string& out)
{
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = static_cast<JDIMENSION>(photo.size);
    jpeg.image_height = static_cast<JDIMENSION>(photo.size);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 85, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = &pixels[static_cast<std::size_t>(jpeg.next_scanline) * photo.size * 3];
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    out.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&jpeg);
    std::free(buffer);
    return true;
}

bool write_photo(const std::string& folder, const Photo& photo)
{
    const std::string path = folder + "/" + photo.name;
    Rows pixels = draw(photo);
    std::string bytes;
    const bool is_png = std::string(photo.name).ends_with(".png");
    if (!(is_png ? encode_png(photo, pixels, bytes) : encode_jpeg(photo, pixels, bytes))) {
        std::fprintf(stderr, "%s: cannot be encoded\n", path.c_str());
        return false;
    }
    const std::string problem = platform::write_output_file(path, bytes);
    if (!problem.empty())
        std::fprintf(stderr, "%s\n", problem.c_str());
    return problem.empty();
}

} // namespace

// Returns 2 for a wrong call and 1 at the first photo that fails; the photos after it are not
// written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-photos FOLDER\n");
        return 2;
    }
    for (const auto& photo : photos) {
        if (!write_photo(argv[1], photo))
            return 1;
    }
    return 0;
}
