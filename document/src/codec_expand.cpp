#include <cstring>

#include "document/codec_paths.h"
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

}  // namespace

int32_t StoreExpanded(ImageDocument& document, FileKind kind, const CodecPixels& pixels,
                      std::unique_ptr<CodecImage> codec) {
    // It holds its own copy of the pixels: gone first, the peak stays at two rasters.
    codec.reset();
    const ImageDesc layout = DocumentLayout(pixels.size.width, pixels.size.height);
    document.Describe(layout);
    const DibSource source = SourceOf(pixels.info, pixels.rows);
    if (source.bitCount == 16 && kind != FileKind::Bmp) return 0;
    platform::PageBuffer raster = AllocateRaster(layout);
    if (!raster) return 0;
    ImageDesc rows = layout;
    rows.bits = raster.data();
    if (!ExpandRows(source, rows)) return 0;
    FillRowEnds(rows);
    document.Take(layout, std::move(raster));
    return 1;
}

}  // namespace imageio3
