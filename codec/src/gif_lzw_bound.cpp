#include "gif_lzw_bound.h"

#include <algorithm>

namespace imgcodec {
namespace {

// The longest string a 12-bit LZW dictionary can hold.
constexpr uint64_t kMostPixelsPerCode = 4096;

}  // namespace

uint64_t MostLzwPixels(Input in, size_t dataStart, int codeSize) {
    uint64_t bytes = 0;
    for (size_t at = dataStart; at < in.size && in.data[at] != 0; at += size_t{in.data[at]} + 1)
        bytes += std::min<size_t>(in.data[at], in.size - at - 1);
    const auto leastCodeBits = static_cast<uint64_t>(std::max(codeSize, 0) + 1);
    return bytes * 8 / leastCodeBits * kMostPixelsPerCode;
}

}  // namespace imgcodec
