// The failure picture, shown in place of a thumbnail the codec cannot describe.
// Its pixels are constant data drawn by tools/make_fail_picture.py; the table
// stops short of the last pixels of the bottom row, which stay black.
#include <algorithm>
#include <cstring>

#include "raster/image_desc.h"
#include "document/loaders.h"

namespace imageio3 {
namespace {

constexpr int32_t kWidth = kFailPictureWidth;
constexpr int32_t kHeight = kFailPictureHeight;
constexpr size_t kTablePixels = 18064;

constexpr uint8_t kTable[] = {
#include "fail_picture_data.inc"
};
static_assert(sizeof kTable == kTablePixels * 3);

}  // namespace

int32_t MakeFailPicture(ImageDocument& document) {
    const ImageDesc layout = DocumentLayout(kWidth, kHeight);
    document.Describe(layout);
    platform::PageBuffer raster = AllocateRaster(layout);
    if (!raster) return 0;

    const int64_t stride = layout.stride;
    const uint8_t* source = kTable;
    size_t left = kTablePixels;
    for (int32_t y = 0; y < kHeight && left > 0; ++y) {
        const size_t pixels = std::min<size_t>(left, kWidth);
        std::memcpy(raster.data() + y * stride, source, pixels * 3);
        source += pixels * 3;
        left -= pixels;
    }
    document.Take(layout, std::move(raster));
    return 1;
}

}  // namespace imageio3
