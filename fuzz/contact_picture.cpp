// Feeds arbitrary bytes to the imaging component as a contact's picture stream, as a photo
// file given to the device tool or synced from a desktop could be, and makes the thumbnail the
// contact card would.
#include "device/thumbnail_fit.h"
#include "platform/pim/imaging.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class BytesStream final : public platform::PimStream {
public:
    BytesStream(const std::uint8_t* data, std::size_t size)
        : data(data)
        , size(size)
    {
    }
    platform::ULONG Release() override { return 0; }
    platform::HRESULT Read(void* out, platform::ULONG wanted, platform::ULONG* read) override
    {
        std::size_t n = std::min<std::size_t>(wanted, size - at);
        if (n > 0)
            std::memcpy(out, data + at, n);
        at += n;
        *read = static_cast<platform::ULONG>(n);
        return platform::S_OK;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::ImagingFactory* factory = nullptr;
    if (platform::FAILED(platform::create_imaging_factory(&factory)))
        return 0;
    platform::PimRef<platform::ImagingFactory> held(factory);
    BytesStream stream(data, size);
    platform::Image* image = nullptr;
    if (platform::FAILED(held->CreateImageFromStream(&stream, &image)))
        return 0;
    platform::PimRef<platform::Image> picture(image);
    platform::ImageInfo info;
    picture->GetImageInfo(&info);
    auto fit
        = device::fit_size_keep_aspect(static_cast<int>(info.Width), static_cast<int>(info.Height), 64, 64);
    platform::Image* thumbnail = nullptr;
    if (fit.width > 0
        && platform::SUCCEEDED(picture->GetThumbnail(
            static_cast<platform::UINT>(fit.width), static_cast<platform::UINT>(fit.height), &thumbnail)))
        thumbnail->Release();
    return 0;
}
