// Tiles for scaling a picture piece by piece: along one axis, the output pixels of
// each tile and the window of source pixels that Lanczos-3 reaches from them.
#pragma once

#include <vector>

namespace resample3 {

inline constexpr unsigned kLanczosTaps = 3;

struct TileSpan {
    unsigned start;          // first output pixel
    unsigned length;         // output pixels
    unsigned sourceStart;    // the window of source pixels the tile reads
    unsigned sourceLength;
    double activeStart;      // where the tile's output begins and how far it runs,
    double activeLength;     // in source pixels from the window's start
};

// Tiles covering `destination` output pixels scaled from `source`, windows and
// tiles of at most 4096 pixels where the reduction allows and never more than
// 16384, zimg's side limit on 32-bit targets; none when one output pixel alone
// reaches further than that.
std::vector<TileSpan> TileSpans(unsigned source, unsigned destination);

}  // namespace resample3
