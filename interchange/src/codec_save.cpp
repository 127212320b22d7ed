#include "interchange/codec_save.h"

#include <new>

#include "raster/image_desc.h"
#include "platform/platform.h"

namespace imageio3 {
namespace {

constexpr int kMakerValueCount = 10;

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
    info->bmiHeader =
        InfoHeader(raster.width, raster.height, 24, static_cast<uint32_t>(dibStride * raster.height), resolution);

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
