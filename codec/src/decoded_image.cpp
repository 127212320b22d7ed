#include "decoded_image.h"

#include "platform/huge_pages.h"

#include <algorithm>

namespace imgcodec {


PixelBuffer PixelBuffer::Allocate(size_t size) {
    PixelBuffer buffer;
    if (size == 0) return buffer;
    buffer.data_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
    if (!buffer.data_) return buffer;
    buffer.size_ = size;
    platform::PreferHugePages(buffer.data_.get(), size);
    return buffer;
}

size_t CheckedDibSize(int64_t width, int64_t height, int bitCount) {
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32) return 0;
    // Also the widest raster the module builds from it, 4 bytes a pixel, must fit.
    const int64_t dibStride = DibStride(width, bitCount);
    if (imageio3::RasterBytes(std::max(dibStride, width * 4), height) < 0) return 0;
    return static_cast<size_t>(dibStride * height);
}

}  // namespace imgcodec
