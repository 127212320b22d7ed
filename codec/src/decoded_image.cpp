#include "decoded_image.h"

#include "platform/huge_pages.h"

#include <algorithm>
#include <limits>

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
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32) return 0;
    if (width > kLimit || height > kLimit) return 0;
    // Also the 24-bit even-stride raster the module builds from it must fit.
    const int64_t dibStride = DibStride(width, bitCount);
    const int64_t widest = std::max(dibStride, width * 4);
    if (widest > kLimit / height) return 0;
    return static_cast<size_t>(dibStride * height);
}

}  // namespace imgcodec
