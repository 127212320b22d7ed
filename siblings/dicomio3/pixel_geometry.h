// Sizes of the rows this module hands out: 24-bit pixels, each row padded to a
// multiple of four bytes. Pictures whose rows do not fit in 32 bits are refused.
#pragma once

#include <cstdint>
#include <limits>

namespace dicomio3 {

constexpr uint64_t RowBytes(uint64_t width) { return (width * 3 + 3) / 4 * 4; }

constexpr bool FitsPixelRows(uint64_t width, uint64_t height) {
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    return width > 0 && height > 0 && width <= kLimit && RowBytes(width) <= kLimit / height;
}

}  // namespace dicomio3
