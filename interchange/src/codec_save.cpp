#include "interchange/codec_save.h"

#include <new>

#include "raster/image_desc.h"
#include "platform/platform.h"

namespace imageio3 {
namespace {

constexpr int kMakerValueCount = 10;

void FillHeader(BITMAPINFOHEADER& header, const ImageDesc& raster, int64_t dibStride,
                PelsPerMetre resolution) {
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = raster.width;
    header.biHeight = raster.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<uint32_t>(dibStride * raster.height);
    header.biXPelsPerMeter = resolution.x;
    header.biYPelsPerMeter = resolution.y;
}

void ApplyJpegSettings(CodecImage& codec, const JpegSettings& jpeg) {
    codec.jpegQuality = jpeg.quality;
    if (!jpeg.makerValues) return;
    for (int i = 0; i < kMakerValueCount; ++i) codec.SetQukaExifFlag(i, jpeg.makerValues[i]);
}

}  // namespace

int32_t EncodeWithCodec(const Services& services, const char* path, const ImageDesc& raster,
                        PelsPerMetre resolution, const JpegSettings* jpeg) {
    const int64_t dibStride = DibStride(raster.width, 24);
    auto headerMemory = platform::PageBuffer::Allocate(sizeof(BITMAPINFO));
    if (!headerMemory) return 0;
    auto* info = new (headerMemory.data()) BITMAPINFO{};
    FillHeader(info->bmiHeader, raster, dibStride, resolution);

    auto pixels = platform::PageBuffer::Allocate(static_cast<size_t>(dibStride * raster.height));
    if (!pixels) return 0;
    CopyRows(raster.bits, raster.stride, pixels.data(), dibStride, int64_t{raster.width} * 3,
             raster.height, RowOrder::Flip);

    auto codec = services.createCodec();
    if (!codec) return 0;
    if (jpeg) ApplyJpegSettings(*codec, *jpeg);
    return codec->EncodeImage(path, info, pixels.data());
}

}  // namespace imageio3
