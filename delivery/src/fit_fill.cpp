/*
 * Resamples a document picture into an intermediate 24-bit raster and copies that onto a white
 * host raster. FitFill gets the size, offset and turn from FitGeometry, has Resample fill the
 * zeroed intermediate, then picks one of four copy functions by mode and turn. The copy functions
 * clip to the host and the intermediate, so what they don't reach stays white.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "protocol/sibling_slots.h"
#include "delivery/deliveries.h"
#include "imageio3/messages.h"
#include "raster/image_desc.h"
#include "platform/platform.h"

namespace imageio3 {
namespace {

namespace resample = siblings::resample;

// The resampler's output: RW x RH pixels in document layout.
struct Intermediate {
    uint8_t* bits;
    int64_t stride;
    int64_t width;
    int64_t height;
    // Equals stride x height, and is the limit FillUpright keeps its reads under.
    int64_t bytes;
};

// Where the copy rules read and write, all in pixels.
struct Placement {
    // For the fit copies p and q are an offset into the host; for the fill copies they are an
    // offset into the intermediate, where the turned one counts q up from the bottom row.
    int64_t p;
    int64_t q;
};

ComponentRef LoadResampler() {
    ComponentRef resampler = ComponentRef::Load(resample::kFile);
    if (!resampler) platform::ShowMessage(messages::kNoResampler);
    return resampler;
}

// A failed step leaves the intermediate raster zero: black on white.
void Resample(const ImageDesc& source, const Intermediate& target) {
    platform::FreeUnusedLibraries();
    const ComponentRef resampler = LoadResampler();
    if (!resampler) return;
    int32_t scratchWidth = 0;
    int32_t scratchHeight = 0;
    const auto width = static_cast<int32_t>(target.width);
    const auto height = static_cast<int32_t>(target.height);
    // The target size has to be accepted before the resample call, which is skipped otherwise.
    if (!resampler.Call<resample::SetTargetFn>(resample::kSetTarget, width, height, int32_t{0}, &scratchWidth,
                                               &scratchHeight))
        return;
    // The source is described as 24-bit whatever its descriptor says, which is why HasPixels asks
    // for a stride of at least three bytes per pixel.
    const ImageDesc input{0, source.width, source.height, source.stride, 1, 24, source.bits};
    ImageDesc output{0, width, height, static_cast<int32_t>(target.stride), 1, 24, target.bits};
    resampler.Call<resample::ResampleFn>(resample::kResample, &input, &output);
}

uint8_t* Pixel(const ImageDesc& d, int64_t x, int64_t y) { return d.bits + y * d.stride + x * 3; }
const uint8_t* Pixel(const Intermediate& r, int64_t c, int64_t row) { return r.bits + row * r.stride + c * 3; }

// D(P + c, Q + r) = R(c, r).
void FitUpright(const Intermediate& r, const ImageDesc& d, Placement at) {
    if (at.p >= d.width) return;
    const int64_t count = std::min(r.width, d.width - at.p);
    for (int64_t row = 0; row < r.height && at.q + row < d.height; ++row)
        std::memcpy(Pixel(d, at.p, at.q + row), Pixel(r, 0, row), static_cast<size_t>(count * 3));
}

// D(P + RH - 1 - r, Q + c) = R(c, r): the intermediate's bottom row becomes the
// picture's left column.
void FitTurned(const Intermediate& r, const ImageDesc& d, Placement at) {
    for (int64_t c = 0; c < r.width && at.q + c < d.height; ++c)
        for (int64_t row = 0; row < r.height; ++row) {
            // With P = 10 and RH = 4, row 0 lands in column 13 and row 3 in column 10. Columns
            // past the host's right edge are skipped one by one, because x falls as row rises and
            // later rows may still fit.
            const int64_t x = at.p + r.height - 1 - row;
            if (x < d.width) std::memcpy(Pixel(d, x, at.q + c), Pixel(r, c, row), 3);
        }
}

// Destination row y takes the intermediate's bytes from row Q + y, column P, for a
// whole destination stride, never past the end of the intermediate raster.
void FillUpright(const Intermediate& r, const ImageDesc& d, Placement at) {
    for (int64_t y = 0; y < d.height; ++y) {
        const int64_t offset = (at.q + y) * r.stride + at.p * 3;
        if (offset >= r.bytes) break;
        // With an intermediate of 3 rows at stride 300, Q = 2 and P = 5, the first offset is 615,
        // so a host stride of 300 is cut to the 285 bytes left.
        const int64_t count = std::min<int64_t>(d.stride, r.bytes - offset);
        std::memcpy(d.bits + y * d.stride, r.bits + offset, static_cast<size_t>(count));
    }
}

// D(x, y) = R(P + y, RH - 1 - Q - x).
void FillTurned(const Intermediate& r, const ImageDesc& d, Placement at) {
    for (int64_t y = 0; y < d.height && at.p + y < r.width; ++y)
        for (int64_t x = 0; x < d.width; ++x) {
            // With RH = 100 and Q = 10, x = 0 reads row 89 and x = 89 reads row 0; from x = 90 on
            // the row is negative and the host stays white.
            const int64_t row = r.height - 1 - at.q - x;
            if (row < 0) break;
            std::memcpy(Pixel(d, x, y), Pixel(r, at.p + y, row), 3);
        }
}

using CopyFn = void (*)(const Intermediate&, const ImageDesc&, Placement);
// Indexed by [mode][turned].
constexpr std::array<std::array<CopyFn, 2>, 2> kCopies = {{{FitUpright, FitTurned}, {FillUpright, FillTurned}}};

bool UsableHost(const ImageDesc& d) {
    return d.bits && d.width > 0 && d.height > 0 && d.stride >= int64_t{d.width} * 3;
}

bool HasPixels(const ImageDesc& s) {
    return s.bits && s.width > 0 && s.height > 0 && s.stride >= int64_t{s.width} * 3;
}

}  // namespace

int32_t FitFill(ComponentRef& kept, const ImageDesc& source, PictureSize placed, const ImageDesc& host,
                FitMode mode) {
    if (!UsableHost(host)) return 0;
    const FitCandidate chosen = HasPixels(source) ? FitGeometry(placed.width, placed.height,
                                                                static_cast<uint32_t>(host.width),
                                                                static_cast<uint32_t>(host.height), mode)
                                                  : FitCandidate{};
    // Resample narrows both sides to int32_t, so larger ones must be refused here.
    if (chosen.width > INT32_MAX || chosen.height > INT32_MAX) return 0;
    const auto width = static_cast<int64_t>(chosen.width);
    const auto height = static_cast<int64_t>(chosen.height);
    const int64_t stride = DocumentStride(width, 3);
    const int64_t bytes = RasterBytes(stride, height);
    if (bytes < 0) return 0;

    if (!kept) kept = LoadResampler();
    if (!kept) return 0;

    platform::PageBuffer raster;
    // A size of zero bytes skips the allocation, the resampling and the copy, and the host ends up
    // plain white with a result of 1.
    if (bytes > 0) {
        raster = platform::PageBuffer::Allocate(static_cast<size_t>(bytes));
        if (!raster) return 0;
    }
    const Intermediate intermediate{raster.data(), stride, width, height, bytes};
    if (bytes > 0) Resample(source, intermediate);

    // Every refusal comes before this point, so a call that returns 0 leaves the host's pixels as
    // they were. The fill covers the row ends too, and the product is taken in 64 bits so that it
    // can't overflow.
    std::memset(host.bits, 255, static_cast<size_t>(int64_t{host.stride} * host.height));
    const Placement at{static_cast<int64_t>(chosen.p), static_cast<int64_t>(chosen.q)};
    if (bytes > 0) kCopies[static_cast<size_t>(mode)][chosen.turned ? 1 : 0](intermediate, host, at);
    return 1;
}

}  // namespace imageio3
