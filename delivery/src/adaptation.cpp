/*
 * Copies a document raster into a host raster of the same depth, or converts between 24 and 32
 * bits. Adapt looks the depth pair up in kConversions, checks the host's size and any alpha
 * plane's stride, then runs the row function it found. The row functions check nothing themselves
 * and rely on Adapt having done so.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "delivery/deliveries.h"
#include "delivery/host_raster.h"
#include "raster/image_desc.h"

namespace imageio3 {
namespace {

using RowsFn = void (*)(const ImageDesc& source, const ImageDesc& host, const ImageDesc* alpha);

// Rows step by each side's own stride, so a host stride that differs from the
// document's still receives whole, aligned rows.
void SameDepth(const ImageDesc& source, const ImageDesc& host, const ImageDesc*) {
    // The shorter stride keeps both the read and the write inside their rows: with a source stride
    // of 16 and a host stride of 20, 16 bytes are copied and the host's last 4 stay as they were.
    const auto count = static_cast<size_t>(std::min(source.stride, host.stride));
    for (int64_t y = 0; y < source.height; ++y)
        std::memcpy(host.bits + y * host.stride, source.bits + y * source.stride, count);
}

void Narrow32To24(const ImageDesc& source, const ImageDesc& host, const ImageDesc* alpha) {
    for (int64_t y = 0; y < source.height; ++y) {
        const uint8_t* in = source.bits + y * source.stride;
        uint8_t* out = host.bits + y * host.stride;
        uint8_t* alphaRow = alpha ? alpha->bits + y * alpha->stride : nullptr;
        for (int64_t x = 0; x < source.width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            if (alphaRow) alphaRow[x] = in[3];
        }
    }
}

// The fourth byte of each host pixel keeps what the host put there.
void Widen24To32(const ImageDesc& source, const ImageDesc& host, const ImageDesc*) {
    for (int64_t y = 0; y < source.height; ++y) {
        const uint8_t* in = source.bits + y * source.stride;
        uint8_t* out = host.bits + y * host.stride;
        for (int64_t x = 0; x < source.width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

struct Conversion {
    int16_t hostBits;
    int16_t sourceBits;
    // When false, Adapt drops the caller's plane before its stride is checked.
    bool usesAlpha;
    RowsFn rows;
};

// The host's depth comes first, so {24, 32} narrows a 32-bit document for a 24-bit host.
constexpr std::array kConversions = {
    Conversion{24, 24, false, SameDepth},
    Conversion{24, 32, true, Narrow32To24},
    Conversion{32, 32, false, SameDepth},
    Conversion{32, 24, false, Widen24To32},
};

}  // namespace

int32_t Adapt(const ImageDesc& source, const ImageDesc& host, const ImageDesc* alphaPlane) {
    const auto found = std::find_if(kConversions.begin(), kConversions.end(), [&](const Conversion& c) {
        return c.hostBits == host.bitsPerPixel && c.sourceBits == source.bitsPerPixel;
    });
    // A depth pair outside the table or an empty source counts as done: 1 is returned and the host
    // stays untouched.
    if (found == kConversions.end() || source.width <= 0 || source.height <= 0 || !source.bits) return 1;
    if (!HostRasterHolds(host, source.width, source.height, RowPixelBytes(source.width, host.bitsPerPixel)))
        return 0;
    const ImageDesc* alpha = found->usesAlpha && alphaPlane && alphaPlane->bits ? alphaPlane : nullptr;
    if (alpha && alpha->stride < source.width) return 0;
    found->rows(source, host, alpha);
    return 1;
}

}  // namespace imageio3
