/*
 * Walks a frame's length-prefixed sub-blocks and turns their payload bytes into a pixel ceiling.
 */
#include "gif_lzw_bound.h"

#include <algorithm>

namespace imgcodec {
namespace {

constexpr uint64_t kMostPixelsPerCode = 4096;
constexpr uint64_t kWidestCode = 12;

}  // namespace

uint64_t MostLzwPixels(Input in, size_t dataStart) {
    uint64_t bytes = 0;
    for (size_t at = dataStart; at < in.size && in.data[at] != 0; at += size_t{in.data[at]} + 1)
        bytes += std::min<size_t>(in.data[at], in.size - at - 1);
    // Multiplying before dividing counts part codes too: 1 byte gives 8 * 4096 / 12 = 2730.
    return bytes * 8 * kMostPixelsPerCode / kWidestCode;
}

}  // namespace imgcodec
