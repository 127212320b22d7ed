#include "reduction.h"

#include <algorithm>
#include <array>

namespace imgcodec {
namespace {

// Smallest picture first. JPEG's finer DCT scales do not pay (3/8 decodes no
// faster than 1/2, 5/8 to 7/8 take longer than the whole picture), and a scaling
// WebP decode leaves the last step of at most half to the resampler's filter.
constexpr std::array<unsigned, 3> kReductions = {8, 4, 2};

bool Reaches(uint32_t width, uint32_t height, MinimumSize atLeast) {
    const auto [smaller, larger] = std::minmax(width, height);
    return larger >= atLeast.larger && smaller >= atLeast.smaller;
}

}  // namespace

unsigned ReductionFor(uint32_t width, uint32_t height, MinimumSize atLeast) {
    for (const unsigned reduction : kReductions)
        if (Reaches(ReducedSide(width, reduction), ReducedSide(height, reduction), atLeast)) return reduction;
    return 1;
}

int32_t ReducedPelsPerMeter(int32_t pelsPerMeter, unsigned reduction) {
    return static_cast<int32_t>((int64_t{pelsPerMeter} + reduction / 2) / reduction);
}

}  // namespace imgcodec
