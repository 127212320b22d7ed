// Sizes of the rows this module hands out: 24-bit pixels, each row padded to a
// multiple of four bytes. Pictures whose rows do not fit in 32 bits are refused.
#pragma once

#include <cstdint>
#include <limits>

#include "raster/image_desc.h"

namespace dicomio3 {

constexpr uint64_t RowStride(uint64_t width) {
    return static_cast<uint64_t>(imageio3::DibStride(static_cast<int64_t>(width), 24));
}

constexpr bool FitsPixelRows(uint64_t width, uint64_t height) {
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    return width > 0 && height > 0 && width <= kLimit && RowStride(width) <= kLimit / height;
}

}  // namespace dicomio3
