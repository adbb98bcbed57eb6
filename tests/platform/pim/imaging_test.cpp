/*
 * Checks the JPEG codec and the imaging objects against each other and against libjpeg called
 * directly. Test pictures are made in memory as RGB565 frames or grey rows, encoded, and then go
 * one of two ways: straight into decode_jpeg or JpegReader, or through a BytesStream into an
 * ImagingFactory, whose images give sizes and thumbnails. JPEG loses detail, so exact comparisons
 * set two decodes of the same bytes side by side, not a decode and its source frame. Noise comes
 * from generators with fixed seeds, so a pixel that fails once fails again on the next run.
 */
#include "platform/pim/imaging.h"

#include "platform/display/jpeg_file.h"
#include "platform/display/png_file.h"
#include "platform/fail_switch.h"
#include "platform/gdi/surface.h"
#include "platform/pim/box_filter.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <random>
#include <vector>

using namespace platform;

namespace {

// A stream over a string, made to live on the caller's stack: Release counts nothing and frees
// nothing, so the object must outlive the call that reads from it.
class BytesStream final : public PimStream {
public:
    explicit BytesStream(std::string bytes)
        : bytes(std::move(bytes))
    {
    }
    ULONG Release() override { return 0; }
    HRESULT Read(void* out, ULONG size, ULONG* read) override
    {
        // Cut to what is left, so a read at the end succeeds with a count of 0. With 10 bytes held
        // and 8 asked for twice, the counts are 8 and then 2.
        std::size_t n = std::min<std::size_t>(size, bytes.size() - at);
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        *read = static_cast<ULONG>(n);
        return S_OK;
    }

private:
    std::string bytes;
    std::size_t at = 0;
};

Frame solid(int width, int height, std::uint16_t colour)
{
    Frame frame = Frame::black(width, height);
    std::fill(frame.pixels.begin(), frame.pixels.end(), colour);
    return frame;
}

// Returns an empty reference when no image was made; the code of the failure goes to result if the
// caller wants it. The stream ends with this function while the image lives on, so the tests rely
// on the image having taken all it needs by then.
PimRef<Image> image_of(const std::string& bytes, HRESULT* result = nullptr)
{
    ImagingFactory* factory = nullptr;
    EXPECT_EQ(create_imaging_factory(&factory), S_OK);
    PimRef<ImagingFactory> held(factory);
    BytesStream stream(bytes);
    Image* image = nullptr;
    HRESULT rc = held->CreateImageFromStream(&stream, &image);
    if (result)
        *result = rc;
    return PimRef<Image>(image);
}

// A JPEG whose frame header claims another height.
std::string with_height(std::string jpeg, int height)
{
    // FF C0 opens a baseline frame header. Two bytes of length and one of sample precision follow,
    // which puts the height at offsets 5 and 6, high byte first: 0x1234 is written as 0x12, 0x34.
    // A height beyond 16 bits would lose its top bits here. The picture data is left alone, so
    // only the claim in the header changes.
    auto sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    return jpeg;
}

TEST(JpegFile, decodes_what_it_encodes_and_scales_in_the_decoder)
{
    std::string jpeg = encode_jpeg(solid(64, 32, 0xF800));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(jpeg_size(jpeg, width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    Frame whole = decode_jpeg(jpeg);
    ASSERT_EQ(whole.width, 64);
    ASSERT_EQ(whole.height, 32);
    // Red survives the lossy round trip within a step or two of each channel.
    EXPECT_GE(whole.at(10, 10) >> 11, 29);
    EXPECT_LE((whole.at(10, 10) >> 5) & 0x3F, 3);
    // The smallest of 1/8, 1/4, 1/2 and whole that covers the wanted size on both axes: never
    // the eighths between them (3/8 would give 24 x 12 for 17 x 3).
    const struct {
        int wanted_width, wanted_height, width, height;
    } scales[] = {{8, 4, 8, 4}, {9, 3, 16, 8}, {1, 5, 16, 8}, {17, 3, 32, 16}, {32, 16, 32, 16},
        {33, 1, 64, 32}, {64, 32, 64, 32}, {100, 100, 64, 32}};
    for (const auto& scale : scales) {
        Frame small = decode_jpeg(jpeg, scale.wanted_width, scale.wanted_height);
        EXPECT_EQ(small.width, scale.width) << scale.wanted_width << " x " << scale.wanted_height;
        EXPECT_EQ(small.height, scale.height) << scale.wanted_width << " x " << scale.wanted_height;
    }
}

// libjpeg's own output at n/8 in the colour space, without dithering: JCS_RGB with each channel
// cut to its top bits, or its own packing, JCS_RGB565.
Frame decoded_by_libjpeg(const std::string& bytes, unsigned eighths, J_COLOR_SPACE space)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    // The standard error handler ends the process on a fatal error, so pass this function complete
    // JPEGs only.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    // These settings belong between the two calls around them: jpeg_read_header fills in defaults
    // that would overwrite them, and jpeg_start_decompress fixes the output size from them.
    info.out_color_space = space;
    info.dither_mode = JDITHER_NONE;
    info.scale_num = eighths;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    Frame frame = Frame::black(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    std::vector<unsigned char> row(static_cast<std::size_t>(frame.width) * 3);
    while (info.output_scanline < info.output_height) {
        // The row address is taken before jpeg_read_scanlines, which moves output_scanline on.
        std::uint16_t* out
            = frame.pixels.data() + static_cast<std::size_t>(info.output_scanline) * frame.width;
        // In the 565 case libjpeg writes straight into the frame, and the row buffer stays unused.
        JSAMPROW rows[1] = {space == JCS_RGB565 ? reinterpret_cast<JSAMPROW>(out) : row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        if (space == JCS_RGB565)
            continue;
        for (int x = 0; x < frame.width; ++x) {
            const unsigned char* p = row.data() + x * 3;
            // Cuts without rounding, to 5, 6 and 5 bits: 255, 128, 7 becomes 31, 32, 0, which
            // packs to 0xFC00.
            out[x] = static_cast<std::uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return frame;
}

// A grey JPEG of noise over a ramp, one component only.
std::string grey_jpeg(int width, int height, std::mt19937& random)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null pointer and a size of 0, jpeg_mem_dest allocates the buffer itself, and the
    // caller has to free it. Both variables hold their final values only after
    // jpeg_finish_compress.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // Derives the component setup from in_color_space, which therefore has to be set before this
    // call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    while (info.next_scanline < info.image_height) {
        // The ramp ends at 199 at most and the noise adds up to 55, so the sum stays within a byte
        // at 254.
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(x * 200 / width + random() % 56);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

TEST(JpegFile, decodes_to_the_pixels_of_the_rgb_output_cut_to_565_and_of_its_own_565_at_each_scale)
{
    std::mt19937 random(3);
    std::vector<std::string> pictures;
    // 97 x 61 and 17 x 33 are no multiples of 8, so they end in partly filled blocks and their
    // scaled sizes have to be rounded up.
    for (const auto& [w, h] :
        {std::pair {120, 120}, std::pair {80, 80}, std::pair {97, 61}, std::pair {17, 33}}) {
        // Red rises from left to right, green from top to bottom, and blue is pure noise. The
        // divisions keep red at 30 or less and green at 62 or less, so neither spills into its
        // neighbour's bits.
        Frame noisy = Frame::black(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                noisy.pixels[static_cast<std::size_t>(y * w + x)]
                    = static_cast<std::uint16_t>((x * 31 / w) << 11 | (y * 63 / h) << 5 | (random() % 32));
        pictures.push_back(encode_jpeg(noisy));
    }
    pictures.push_back(grey_jpeg(75, 50, random));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        int width = 0;
        int height = 0;
        ASSERT_TRUE(jpeg_size(pictures[i], width, height));
        // A wanted size of n/8 of the picture makes the decoder scale by n/8.
        for (unsigned n = 1; n <= 8; n *= 2) {
            // Rounds up as libjpeg does: a width of 97 at 2/8 is (194 + 7) / 8 = 25. Rounding down
            // would ask for 24, which could hide a decoder that is a column short.
            const Frame decoded = decode_jpeg(
                pictures[i], static_cast<int>((width * n + 7) / 8), static_cast<int>((height * n + 7) / 8));
            const Frame reference = decoded_by_libjpeg(pictures[i], n, JCS_RGB);
            ASSERT_EQ(decoded.width, reference.width) << i << " at " << n << "/8";
            EXPECT_EQ(decoded.pixels, reference.pixels) << i << " at " << n << "/8";
            EXPECT_EQ(decoded.pixels, decoded_by_libjpeg(pictures[i], n, JCS_RGB565).pixels)
                << i << " at " << n << "/8";
        }
    }
}

// A reader decodes from the header read when it was made, then from the file read again: each
// time the pixels that decode_jpeg gives, a cut-off file's included.
TEST(JpegFile, a_reader_decodes_as_often_as_asked_what_decode_jpeg_gives)
{
    std::mt19937 random(9);
    const std::string whole = grey_jpeg(97, 61, random);
    // Half the file still holds the whole header, so the reader accepts it and gives a frame even
    // though the picture data breaks off.
    const std::string cut = whole.substr(0, whole.size() / 2);
    for (const std::string& bytes : {whole, cut}) {
        JpegReader reader(bytes);
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(reader.width(), 97);
        EXPECT_EQ(reader.height(), 61);
        // 13 x 8 is exactly 1/8 of 97 x 61 rounded up. 50 x 31 just misses the half, which is 49
        // wide, and so needs the whole picture. The first size comes again at the end to show that
        // other scales in between leave nothing behind in the reader.
        for (const auto& [w, h] :
            {std::pair {13, 8}, std::pair {0, 0}, std::pair {50, 31}, std::pair {13, 8}}) {
            const Frame decoded = reader.decode(w, h);
            ASSERT_FALSE(decoded.empty()) << w << "x" << h;
            EXPECT_EQ(decoded.pixels, decode_jpeg(bytes, w, h).pixels) << w << "x" << h;
        }
    }
    // Nothing at all, no JPEG, a JPEG cut before its frame header, and a height one above the
    // limit. A refused reader can still be asked to decode and answers with an empty frame.
    for (const std::string& bytes : {std::string(), std::string("not a picture"), whole.substr(0, 20),
             with_height(encode_jpeg(solid(16, 16, 0)), largest_jpeg_side + 1)}) {
        JpegReader refused(bytes);
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(refused.decode().empty());
    }
}

TEST(JpegFile, damaged_and_oversized_pictures_are_refused)
{
    std::string jpeg = encode_jpeg(solid(16, 16, 0x07E0));
    int width = 0;
    int height = 0;
    EXPECT_FALSE(jpeg_size(jpeg.substr(0, 20), width, height));
    EXPECT_TRUE(decode_jpeg("not a picture").empty());
    EXPECT_TRUE(decode_jpeg("").empty());
    std::string tall = with_height(jpeg, largest_jpeg_side + 1);
    EXPECT_FALSE(jpeg_size(tall, width, height));
    EXPECT_TRUE(decode_jpeg(tall).empty());
    // An empty frame encodes to an empty string, with no header for a picture of no size.
    EXPECT_TRUE(encode_jpeg(Frame()).empty());
}

TEST(Imaging, png_and_jpeg_streams_give_their_size_and_thumbnails)
{
    for (const std::string& bytes : {encode_png(solid(40, 30, 0x001F)), encode_jpeg(solid(40, 30, 0x001F))}) {
        auto image = image_of(bytes);
        ASSERT_TRUE(image);
        ImageInfo info;
        ASSERT_EQ(image->GetImageInfo(&info), S_OK);
        EXPECT_EQ(info.Width, 40u);
        EXPECT_EQ(info.Height, 30u);
        Image* thumbnail = nullptr;
        ASSERT_EQ(image->GetThumbnail(4, 3, &thumbnail), S_OK);
        // Takes over the reference that GetThumbnail handed out, so each thumbnail is released at
        // the end of its round.
        PimRef<Image> held(thumbnail);
        ASSERT_EQ(held->GetImageInfo(&info), S_OK);
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 3u);
    }
}

// A JPEG's thumbnail is filtered from its rows as the decoder gives them: the same pixels as the
// filter over the picture decoded whole at the scale the thumbnail needs, shrinking and growing.
TEST(Imaging, a_jpeg_thumbnail_is_the_filter_of_its_decoded_picture)
{
    std::mt19937 random(3);
    // Source width and height, then thumbnail width and height. 120 to 36 decodes at 1/2, since
    // 1/4 gives only 30; 120 to 72 needs the whole picture; 45 x 30 to 90 x 61 has to grow; 640 x
    // 16 to 1 x 1 is filtered from 80 x 2.
    const int shapes[][4] = {{120, 120, 36, 36}, {80, 80, 36, 36}, {120, 120, 72, 72}, {45, 30, 90, 61},
        {200, 150, 7, 5}, {37, 53, 36, 36}, {640, 16, 1, 1}, {16, 16, 16, 16}};
    for (const auto& shape : shapes) {
        Frame picture = Frame::black(shape[0], shape[1]);
        // Smooth runs with noise, so that the decode is neither flat nor all edges.
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x]
                    = static_cast<std::uint16_t>((x * 7 + y * 3) << 5 ^ (random() & 0x0841));
        const std::string bytes = encode_jpeg(picture, 85);
        auto image = image_of(bytes);
        ASSERT_TRUE(image);
        Image* made = nullptr;
        ASSERT_EQ(image->GetThumbnail(static_cast<UINT>(shape[2]), static_cast<UINT>(shape[3]), &made), S_OK);
        PimRef<Image> thumbnail(made);
        // The thumbnail's pixels are read by drawing it into a surface of the same size, so that
        // drawing scales nothing and the comparison sees the filter's own output.
        auto drawn = create_gdi_surface(shape[2], shape[3]);
        ASSERT_TRUE(drawn);
        RECT whole {0, 0, shape[2], shape[3]};
        ASSERT_EQ(thumbnail->Draw(drawn->dc(), &whole, nullptr), S_OK);
        const Frame expected = box_filtered(decode_jpeg(bytes, shape[2], shape[3]), shape[2], shape[3]);
        for (int y = 0; y < shape[3]; ++y)
            for (int x = 0; x < shape[2]; ++x)
                ASSERT_EQ(drawn->row(y)[x], expected.at(x, y))
                    << shape[0] << "x" << shape[1] << " to " << shape[2] << "x" << shape[3] << " at " << x
                    << "," << y;
    }
}

TEST(Imaging, thumbnail_sizes_outside_the_bounds_are_refused)
{
    auto image = image_of(encode_png(solid(4, 4, 0xFFFF)));
    ASSERT_TRUE(image);
    // A zero on either side, one above the limit, and a height that would turn negative if it were
    // narrowed to int before the check.
    const std::pair<UINT, UINT> sizes[] = {{0, 5}, {5, 0}, {max_thumbnail_side + 1, 1}, {1, 0x80000000u}};
    for (auto [w, h] : sizes) {
        Image* thumbnail = nullptr;
        EXPECT_EQ(image->GetThumbnail(w, h, &thumbnail), E_INVALIDARG) << w << " x " << h;
        EXPECT_EQ(thumbnail, nullptr);
    }
}

TEST(Imaging, unknown_and_damaged_streams_make_no_image)
{
    for (const std::string& bytes : {std::string("GIF89a...."), std::string("\x89PNG\r\n\x1a\n broken", 16),
             std::string("\xFF\xD8\xFF"), std::string()}) {
        // Starts as success, so E_FAIL can only have come from the call.
        HRESULT result = S_OK;
        EXPECT_FALSE(image_of(bytes, &result));
        EXPECT_EQ(result, E_FAIL);
    }
    // Placed after the loop because image_of needs a working factory, and the failure lasts as
    // long as this object.
    ScopedFailure failing("CreateImagingFactory");
    ImagingFactory* factory = nullptr;
    EXPECT_EQ(create_imaging_factory(&factory), E_FAIL);
}

} // namespace
