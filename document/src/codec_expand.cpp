#include <algorithm>
#include <cstring>
#include <vector>

#include "document/codec_paths.h"
#include "imageio3/messages.h"
#include "raster/image_desc.h"
#include "raster/row_expanders.h"

namespace imageio3 {
namespace {

// The expanders write every pixel byte, so only the bytes past the pixels of each
// row are left to fill.
void FillRowEnds(const ImageDesc& desc) {
    const int64_t pixelBytes = int64_t{desc.width} * 3;
    const auto fillBytes = static_cast<size_t>(desc.stride - pixelBytes);
    if (fillBytes == 0) return;
    for (int64_t row = 0; row < desc.height; ++row)
        std::memset(desc.bits + row * desc.stride + pixelBytes, 255, fillBytes);
}

// Reverses the order of the rows in place: DIB order to document order.
void TurnRowsUpright(uint8_t* rows, int64_t stride, int64_t height) {
    std::vector<uint8_t> spare(static_cast<size_t>(stride));
    for (int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* upper = rows + top * stride;
        uint8_t* lower = rows + bottom * stride;
        std::memcpy(spare.data(), upper, spare.size());
        std::memcpy(upper, lower, spare.size());
        std::memcpy(lower, spare.data(), spare.size());
    }
}

// The DIB rows, top row first, lie at the end of the raster's block, which is
// large enough for both: document row y ends no later than DIB row y does, so
// expanding from the top overwrites no row still to be read but the one being
// expanded, which is first set aside.
bool ExpandInPlace(DibSource source, const uint8_t* rows, int64_t dibStride, const ImageDesc& raster) {
    std::vector<uint8_t> row(static_cast<size_t>(dibStride));
    source.rows = row.data();
    source.topRowFirst = true;
    ImageDesc target = raster;
    target.height = 1;
    for (int64_t y = 0; y < raster.height; ++y) {
        std::memcpy(row.data(), rows + y * dibStride, row.size());
        target.bits = raster.bits + y * raster.stride;
        if (!ExpandRows(source, target)) return false;
    }
    return true;
}

}  // namespace

int32_t StoreExpanded(ImageDocument& document, FileKind kind, const BITMAPINFO& info, const ClaimedSize& size,
                      uint32_t reportedBytes, std::unique_ptr<CodecImage> codec) {
    const ImageDesc layout = DocumentLayout(size.width, size.height);
    const int64_t rasterBytes = RasterBytes(layout.stride, layout.height);
    if (rasterBytes <= 0) return 0;
    // Never fewer bytes than the rows the header describes, whatever the codec
    // reports, so the row copies stay inside the block.
    const int64_t fetchBytes = std::max<int64_t>(reportedBytes, size.dibBytes);
    const int64_t rowsAt = std::max<int64_t>(rasterBytes - size.dibBytes, 0);
    platform::PageBuffer raster =
        platform::PageBuffer::Allocate(static_cast<size_t>(std::max(rasterBytes, rowsAt + fetchBytes)));
    if (!raster) return 0;
    uint8_t* rows = raster.data() + rowsAt;
    codec->SetTopDownBottomUp(1);
    // Transparent pixels come white in the rows already: no alpha plane is read.
    codec->SetAlphaPlaneWanted(0);
    if (!codec->GetImgBitsBuffer(rows)) {
        platform::ShowMessage(messages::kCannotOpen);
        return 0;
    }
    codec.reset();
    document.Describe(layout);
    const DibSource source = SourceOf(info, rows);
    if (source.bitCount == 16 && kind != FileKind::Bmp) return 0;
    const int64_t dibStride = size.dibBytes / size.height;
    TurnRowsUpright(rows, dibStride, size.height);
    ImageDesc pixels = layout;
    pixels.bits = raster.data();
    // 24-bit rows at the document's stride are the raster already.
    const bool inPlace = source.bitCount == 24 && dibStride == layout.stride && rows == raster.data();
    if (!inPlace && !ExpandInPlace(source, rows, dibStride, pixels)) return 0;
    FillRowEnds(pixels);
    document.Take(layout, std::move(raster));
    return 1;
}

}  // namespace imageio3
