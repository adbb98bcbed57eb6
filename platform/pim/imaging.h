#pragma once

// The imaging component that decodes contact pictures: a factory makes an image from a
// stream (PNG or JPEG), the image tells its size, makes a thumbnail of a given size and draws
// into a device context.
//
// Fail switches: "CreateImagingFactory", "CreateImageFromStream", "GetThumbnail".

#include "platform/pim/pim.h"

namespace platform {

// A thumbnail wider or higher than this is refused; no screen of the phone comes near it.
inline constexpr int max_thumbnail_side = 1024;
// A picture stream longer than this is refused before it is decoded.
inline constexpr ULONG max_picture_bytes = 16 * 1024 * 1024;

struct ImageInfo {
    UINT Width = 0;
    UINT Height = 0;
};

class Image {
public:
    virtual ULONG Release() = 0;
    virtual HRESULT GetImageInfo(ImageInfo* info) = 0;
    // A new image of exactly width x height; E_INVALIDARG for a side of 0 or beyond
    // max_thumbnail_side.
    virtual HRESULT GetThumbnail(UINT width, UINT height, Image** thumbnail) = 0;
    // Scales the whole image into the rectangle of the context's surface, clipped to it.
    virtual HRESULT Draw(HDC dc, const RECT* destination, const RECT* source) = 0;

protected:
    ~Image() = default;
};

class ImagingFactory {
public:
    virtual ULONG Release() = 0;
    // Reads the stream to its end; E_FAIL for a format it does not know or a damaged picture.
    virtual HRESULT CreateImageFromStream(PimStream* stream, Image** image) = 0;

protected:
    ~ImagingFactory() = default;
};

HRESULT create_imaging_factory(ImagingFactory** factory);

} // namespace platform
