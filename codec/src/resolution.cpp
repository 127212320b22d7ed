/*
 * Converts print resolutions to and from whole pixels per metre, turning unusable values into 0.
 */
#include "resolution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace imgcodec {

namespace {
constexpr double kMetresPerInch = 0.0254;
}

int32_t NearestPixelsPerMetre(double value, ResolutionUnit unit) {
    // 300 dpi is 300 / 0.0254 = 11811.02, stored as 11811.
    const double perMetre = unit == ResolutionUnit::Inch ? value / kMetresPerInch : value * 100.0;
    if (!std::isfinite(perMetre) || perMetre <= 0.0 ||
        perMetre >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(std::lround(perMetre));
}

uint16_t NearestDotsPerInch(int32_t pixelsPerMetre) {
    if (pixelsPerMetre <= 0) return 0;
    // 11811 x 0.0254 = 299.9994 rounds back to 300; truncating would give 299.
    const long dpi = std::lround(pixelsPerMetre * kMetresPerInch);
    return static_cast<uint16_t>(std::min<long>(dpi, std::numeric_limits<uint16_t>::max()));
}

}  // namespace imgcodec
