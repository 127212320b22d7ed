#include "document/codec_paths.h"
#include "document/loaders.h"

namespace imageio3 {
namespace {

// The codec object stays with the document for its load.
bool ReadHeader(ImageDocument& document, BITMAPINFO* header) {
    std::unique_ptr<CodecImage> codec = document.services().createCodec();
    const bool read =
        codec && header && codec->DecodeImageHeader(document.path().c_str()) && codec->GetBITMAPINFO(header);
    document.KeepCodec(std::move(codec));
    return read;
}

// A codec file whose header cannot be read opens with the FAIL picture's size.
int32_t DescribeUnreadable(ImageDocument& document) {
    document.Describe(DocumentLayout(kFailPictureWidth, kFailPictureHeight));
    return 1;
}

}  // namespace

int32_t ReadCodecInfo(ImageDocument& document, FileKind kind, int32_t depthMode, BITMAPINFO* header) {
    if (!ReadHeader(document, header)) return DescribeUnreadable(document);
    const BITMAPINFOHEADER& h = header->bmiHeader;
    const bool ownDepth = depthMode == 1 && kind != FileKind::Bmp;
    const int32_t bitsPerPixel = ownDepth ? h.biBitCount : 24;
    const auto size = CheckClaimedSize(h, (bitsPerPixel + 7) / 8);
    if (!size) return DescribeUnreadable(document);
    ImageDesc layout = DocumentLayout(size->width, size->height, bitsPerPixel);
    if (ownDepth) layout.planes = static_cast<int16_t>(h.biPlanes);
    document.Describe(layout);
    return 1;
}

}  // namespace imageio3
