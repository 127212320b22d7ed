/*
 * Computes raster sizes that fit the descriptor's signed 32-bit range, and copies layouts and rows
 * between descriptors. The three size functions build on one another, each adding its own refusals
 * before the product is formed.
 */
#include "raster/image_desc.h"

#include <cstring>
#include <limits>

namespace imageio3 {

void SetDefaults24(ImageDesc& desc) {
    desc.reserved = 0;
    desc.planes = 1;
    desc.bitsPerPixel = 24;
}

int64_t RasterBytes(int64_t stride, int64_t height) {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (stride < 0 || height < 0 || stride > kLimit || height > kLimit) return -1;
    // Dividing avoids forming a product that is too large: at height 1000 the largest stride
    // accepted is 2147483.
    if (height != 0 && stride > kLimit / height) return -1;
    return stride * height;
}

int64_t LayoutBytes(int64_t width, int64_t height, int64_t stride) {
    if (width == 0 || height == 0) return -1;
    return ReportedLayoutBytes(width, height, stride);
}

int64_t ReportedLayoutBytes(int64_t width, int64_t height, int64_t stride) {
    // Three bytes per pixel are the least a row can take, so width 5 needs a stride of 15 or more.
    if (width < 0 || height < 0 || stride < width * 3) return -1;
    return RasterBytes(stride, height);
}

void CopyLayout(ImageDesc& to, const ImageDesc& from) {
    to.reserved = from.reserved;
    to.width = from.width;
    to.height = from.height;
    to.stride = from.stride;
    to.planes = from.planes;
    to.bitsPerPixel = from.bitsPerPixel;
}

void CopyRows(const uint8_t* source, int64_t sourceStride, uint8_t* destination,
              int64_t destinationStride, int64_t rowBytes, int64_t height, RowOrder order) {
    for (int64_t row = 0; row < height; ++row) {
        const int64_t target = order == RowOrder::Flip ? height - 1 - row : row;
        // The two rasters must not overlap, so a flip needs a separate destination.
        std::memcpy(destination + target * destinationStride, source + row * sourceStride,
                    static_cast<size_t>(rowBytes));
    }
}

}  // namespace imageio3
