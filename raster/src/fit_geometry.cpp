#include "raster/fit_geometry.h"

#include <cmath>

namespace imageio3 {
namespace {

// Anything at or above this cannot be a raster dimension; it only has to stay
// comparable and overflow-free in the arithmetic below.
constexpr double kHuge = 4294967296.0 * 4.0;

// The scaled dimension: the single-precision ratio times the dimension (itself
// taken in single precision), plus 0.5, evaluated in double precision and
// truncated.
uint64_t Nearest(float ratio, uint32_t dimension) {
    const double value = static_cast<double>(ratio) * static_cast<double>(static_cast<float>(dimension)) + 0.5;
    if (!(value < kHuge)) return static_cast<uint64_t>(kHuge);
    return static_cast<uint64_t>(value);
}

uint64_t Half(uint64_t a, uint64_t b) { return a > b ? (a - b) >> 1 : 0; }
// The larger half of an excess: excess minus its smaller half.
uint64_t LargerHalf(uint64_t a, uint64_t b) { return a > b ? (a - b) - ((a - b) >> 1) : 0; }

// Areas compare as 32-bit unsigned products of the 32-bit sizes.
uint32_t Area(uint64_t width, uint64_t height) {
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
}

float Ratio(uint32_t numerator, uint32_t denominator) {
    return static_cast<float>(numerator) / static_cast<float>(denominator);
}

FitCandidate Upright(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, FitMode mode) {
    const float rW = Ratio(dw, sw);
    const float rH = Ratio(dh, sh);
    FitCandidate c;
    if (mode == FitMode::Fit) {
        if (rH < rW) {
            c.width = Nearest(rH, sw);
            c.height = dh;
            c.p = Half(dw, c.width);
        } else {
            c.width = dw;
            c.height = Nearest(rW, sh);
            c.q = Half(dh, c.height);
        }
    } else if (rH > rW) {
        c.width = Nearest(rH, sw);
        c.height = dh;
        c.p = LargerHalf(c.width, dw);
    } else {
        c.width = dw;
        c.height = Nearest(rW, sh);
        c.q = LargerHalf(c.height, dh);
    }
    return c;
}

// The intermediate raster keeps the source's orientation: turned, its width runs
// down the destination and its height across it.
FitCandidate Turned(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, FitMode mode) {
    const float a = Ratio(dw, sh);
    const float b = Ratio(dh, sw);
    FitCandidate c;
    c.turned = true;
    if (mode == FitMode::Fit) {
        if (a < b) {
            c.width = Nearest(a, sw);
            c.height = dw;
            c.q = Half(dh, c.width);
        } else {
            c.width = dh;
            c.height = Nearest(b, sh);
            c.p = Half(dw, c.height);
        }
    } else if (a > b) {
        c.width = Nearest(a, sw);
        c.height = dw;
        c.p = Half(c.width, dh);
    } else {
        c.width = dh;
        c.height = Nearest(b, sh);
        c.q = Half(c.height, dw);
    }
    return c;
}

}  // namespace

FitCandidate FitGeometry(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, FitMode mode) {
    if (sw == 0 || sh == 0) return {};
    const FitCandidate upright = Upright(sw, sh, dw, dh, mode);
    const FitCandidate turned = Turned(sw, sh, dw, dh, mode);
    const uint32_t u = Area(upright.width, upright.height);
    const uint32_t t = Area(turned.width, turned.height);
    const bool takeTurned = mode == FitMode::Fit ? t > u : t < u;
    return takeTurned ? turned : upright;
}

}  // namespace imageio3
