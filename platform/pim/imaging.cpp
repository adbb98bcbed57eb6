#include "platform/pim/imaging.h"

#include "platform/display/jpeg_file.h"
#include "platform/display/png_file.h"
#include "platform/fail_switch.h"
#include "platform/gdi/device_context.h"
#include "platform/pim/box_filter.h"
#include "platform/pim/ref_counted.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

enum class Format { png, jpeg };

bool starts_with(const std::string& bytes, std::string_view mark)
{
    return bytes.size() >= mark.size() && std::string_view(bytes).substr(0, mark.size()) == mark;
}

// A PNG is decoded whole before its thumbnail is made: one larger than this (a 4096 x 4096
// photo) is refused instead of taking hundreds of megabytes.
constexpr unsigned long long max_picture_pixels = 4096ull * 4096ull;

// The pixel count its header gives, read before anything is decoded; 0 without a header.
unsigned long long png_pixels(const std::string& bytes)
{
    // The signature, the header chunk's length and type, then width and height, big-endian.
    constexpr std::size_t width_at = 16;
    if (bytes.size() < width_at + 8 || bytes.compare(12, 4, "IHDR") != 0)
        return 0;
    auto word = [&](std::size_t at) {
        unsigned long long value = 0;
        // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to -1
        // and set all the higher bits of value.
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // Each factor is below 2^32, so the product fits in 64 bits and cannot wrap to a small count
    // that passes the limit.
    return word(width_at) * word(width_at + 4);
}

// Scales the source over the destination rectangle, inside the clipped part of it: each target
// pixel takes the source pixel at its proportional place. A source of the destination's size
// is copied row by row.
void draw_rows(const Frame& source, Surface& target, const RECT& destination, const RECT& clipped)
{
    const int dst_w = destination.right - destination.left;
    const int dst_h = destination.bottom - destination.top;
    std::vector<int> from_x(static_cast<std::size_t>(clipped.right - clipped.left));
    for (int x = clipped.left; x < clipped.right; ++x)
        from_x[static_cast<std::size_t>(x - clipped.left)]
            = static_cast<int>(static_cast<long long>(x - destination.left) * source.width / dst_w);
    const bool same_width = dst_w == source.width;
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y - destination.top) * source.height / dst_h);
        const std::uint16_t* from = source.pixels.data() + static_cast<std::size_t>(sy) * source.width;
        std::uint16_t* row = target.row(y);
        if (same_width) {
            std::memcpy(row + clipped.left, from + from_x.front(), from_x.size() * sizeof(std::uint16_t));
            continue;
        }
        for (std::size_t i = 0; i < from_x.size(); ++i)
            row[clipped.left + static_cast<int>(i)] = from[from_x[i]];
    }
}

// A JPEG's rows filtered to the thumbnail as the decoder makes them, with no picture of its
// own size in between.
class ThumbnailRows final : public JpegRows {
public:
    ThumbnailRows(int width, int height)
        : width(width)
        , height(height)
    {
    }
    void start(int source_width, int source_height) override
    {
        filter.emplace(source_width, source_height, width, height);
    }
    void row(const unsigned char* rgbx) override { filter->add_rgbx_row(rgbx); }
    Frame take() { return filter ? filter->take() : Frame {}; }

private:
    int width = 0;
    int height = 0;
    std::optional<BoxFilter> filter;
};

class PictureImage final : public Image, private RefCounted {
public:
    // A decoded picture.
    explicit PictureImage(Frame frame)
        : frame(std::move(frame))
        , width(this->frame.width)
        , height(this->frame.height)
    {
    }
    // A JPEG whose header has been read, decoded when a thumbnail is asked for, at the size the
    // thumbnail needs.
    explicit PictureImage(std::unique_ptr<JpegReader> reader)
        : jpeg(std::move(reader))
        , width(jpeg->width())
        , height(jpeg->height())
    {
    }
    ULONG Release() override { return release(); }

    HRESULT GetImageInfo(ImageInfo* info) override
    {
        if (!info)
            return E_POINTER;
        info->Width = static_cast<UINT>(width);
        info->Height = static_cast<UINT>(height);
        return S_OK;
    }

    HRESULT GetThumbnail(UINT thumb_width, UINT thumb_height, Image** thumbnail) override
    {
        if (!thumbnail)
            return E_POINTER;
        if (thumb_width == 0 || thumb_height == 0 || thumb_width > static_cast<UINT>(max_thumbnail_side)
            || thumb_height > static_cast<UINT>(max_thumbnail_side))
            return E_INVALIDARG;
        if (should_fail("GetThumbnail"))
            return E_FAIL;
        int w = static_cast<int>(thumb_width);
        int h = static_cast<int>(thumb_height);
        if (jpeg) {
            ThumbnailRows rows(w, h);
            if (!jpeg->decode_rows(w, h, rows))
                return E_FAIL;
            *thumbnail = new PictureImage(rows.take());
            return S_OK;
        }
        if (frame.empty())
            return E_FAIL;
        *thumbnail = new PictureImage(box_filtered(frame, w, h));
        return S_OK;
    }

    HRESULT Draw(HDC dc, const RECT* destination, const RECT*) override
    {
        auto context = find_device_context(dc);
        if (!context || !context->target || !destination)
            return E_INVALIDARG;
        Frame decoded;
        if (jpeg)
            decoded = jpeg->decode();
        const Frame& source = jpeg ? decoded : frame;
        if (source.empty())
            return E_FAIL;
        Surface& target = *context->target;
        int dst_w = destination->right - destination->left;
        int dst_h = destination->bottom - destination->top;
        if (dst_w <= 0 || dst_h <= 0)
            return S_OK;
        int x_begin = std::max<int>(0, destination->left);
        int x_end = std::min<int>(target.width(), destination->right);
        int y_begin = std::max<int>(0, destination->top);
        int y_end = std::min<int>(target.height(), destination->bottom);
        if (x_begin < x_end)
            draw_rows(source, target, *destination, {x_begin, y_begin, x_end, y_end});
        context->drawn = true;
        return S_OK;
    }

private:
    Frame frame;
    std::unique_ptr<JpegReader> jpeg;
    int width = 0;
    int height = 0;
};

class Factory final : public ImagingFactory, private RefCounted {
public:
    ULONG Release() override { return release(); }

    HRESULT CreateImageFromStream(PimStream* stream, Image** image) override
    {
        if (!stream || !image)
            return E_POINTER;
        if (should_fail("CreateImageFromStream"))
            return E_FAIL;
        std::string bytes;
        char chunk[16384];
        ULONG read = 0;
        do {
            if (FAILED(stream->Read(chunk, sizeof chunk, &read)))
                return E_FAIL;
            bytes.append(chunk, read);
            if (bytes.size() > max_picture_bytes)
                return E_FAIL;
        } while (read == sizeof chunk);
        if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) {
            if (png_pixels(bytes) > max_picture_pixels)
                return E_FAIL;
            Frame frame = decode_png(bytes);
            if (frame.empty())
                return E_FAIL;
            *image = new PictureImage(std::move(frame));
            return S_OK;
        }
        if (!starts_with(bytes, "\xFF\xD8"))
            return E_FAIL;
        auto reader = std::make_unique<JpegReader>(std::move(bytes));
        if (!reader->ok())
            return E_FAIL;
        *image = new PictureImage(std::move(reader));
        return S_OK;
    }
};

} // namespace

HRESULT create_imaging_factory(ImagingFactory** factory)
{
    if (!factory)
        return E_POINTER;
    if (should_fail("CreateImagingFactory"))
        return E_FAIL;
    *factory = new Factory;
    return S_OK;
}

} // namespace platform
