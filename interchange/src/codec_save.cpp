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
    auto headerMemory = platform::PageBuffer::Allocate(sizeof(BITMAPINFO));
    if (!headerMemory) return 0;
    auto* info = new (headerMemory.data()) BITMAPINFO{};
    // The raster's own rows, described as a top-down DIB whose image size gives the
    // raster's stride: the encoder reads them where they are, so no second copy of
    // the picture is made.
    info->bmiHeader = InfoHeader(raster.width, -raster.height, 24,
                                 static_cast<uint32_t>(RasterBytes(raster.stride, raster.height)), resolution);

    auto codec = services.createCodec();
    if (!codec) return 0;
    if (jpeg) ApplyJpegSettings(*codec, *jpeg);
    return codec->EncodeImage(path, info, raster.bits);
}

}  // namespace imageio3
