#include "tile_spans.h"

#include <algorithm>
#include <cmath>

namespace resample3 {
namespace {

// Small windows keep a tile's buffers small; strong reductions need wider ones.
constexpr double kPreferredWindow = 4096;
constexpr double kLargestWindow = 16384;

// Source pixels the filter reaches either side of an output pixel's centre,
// widened by the reduction factor, with a pixel to spare for rounding.
unsigned Reach(double scale) {
    return static_cast<unsigned>(std::ceil(kLanczosTaps * std::max(scale, 1.0))) + 1;
}

}  // namespace

std::vector<TileSpan> TileSpans(unsigned source, unsigned destination) {
    const double scale = static_cast<double>(source) / destination;
    const unsigned reach = Reach(scale);
    const double margins = 2.0 * reach + 2;
    const double window = std::min(kLargestWindow, std::max(kPreferredWindow, std::ceil(scale) + margins));
    const double room = window - margins;
    if (room < scale) return {};
    const auto length = static_cast<unsigned>(std::min(window, std::floor(room / scale)));
    std::vector<TileSpan> spans;
    for (unsigned start = 0; start < destination; start += length) {
        TileSpan span{start, std::min(length, destination - start), 0, 0, 0, 0};
        const double from = start * scale;
        const double to = (start + span.length) * scale;
        const double first = std::max(0.0, std::floor(from) - reach);
        const double end = std::min<double>(source, std::ceil(to) + reach);
        span.sourceStart = static_cast<unsigned>(first);
        span.sourceLength = static_cast<unsigned>(end - first);
        span.activeStart = from - first;
        span.activeLength = to - from;
        spans.push_back(span);
    }
    return spans;
}

}  // namespace resample3
