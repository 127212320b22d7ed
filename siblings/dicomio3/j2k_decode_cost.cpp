#include "j2k_decode_cost.h"

#include <algorithm>
#include <limits>

namespace dicomio3 {
namespace {

// Bytes per record, OpenJPEG's structure with its allocations' overhead.
constexpr uint64_t kCodeBlockBytes = 448;         // block, its ten segments, its leaves and nodes of two tag trees
constexpr uint64_t kPrecinctBytes = 192;          // precinct and two tag trees
constexpr uint64_t kResolutionBytes = 256;        // resolution and its bands
constexpr uint64_t kTileHeaderBytes = 10240;      // tile coding parameters, transform records, stream index
constexpr uint64_t kComponentHeaderBytes = 1152;  // a tile-component's coding parameters
constexpr uint64_t kIteratorBytes = 512;          // a packet iterator, per progression change and one
constexpr uint64_t kIteratorComponentBytes = 64;
constexpr uint64_t kIteratorResolutionBytes = 32;
constexpr uint64_t kIncludeBytes = 2;             // a packet's entry in the iterator's table
constexpr uint64_t kSampleBytes = 4;
constexpr uint64_t kTransformBytesPerSample = 64;  // the wavelet's row and column buffers, per sample of the longer side
constexpr uint64_t kBlockDecodeBytes = 64 << 10;   // one code-block's samples and flags
constexpr uint64_t kDecoderBytes = 2 << 20;        // the stream's read buffer and the decoder's own state

uint64_t CeilShift(uint64_t value, uint32_t shift) { return (value + (uint64_t{1} << shift) - 1) >> shift; }

// A sub-band's edge: ceil((edge - (offset << level)) / 2^(level + 1)), never below zero.
uint64_t BandEdge(uint64_t edge, uint64_t offset, uint32_t level) {
    const int64_t shifted = static_cast<int64_t>(edge) - static_cast<int64_t>(offset << level);
    const int64_t divisor = int64_t{1} << (level + 1);
    return static_cast<uint64_t>(std::max<int64_t>(0, (shifted + divisor - 1) / divisor));
}

uint64_t Span(uint64_t start, uint64_t end, uint32_t shift) {
    return end > start ? CeilShift(end, shift) - (start >> shift) : 0;
}

// Precincts partition a sub-band into cells of 2^cellShift, aligned to the
// code-block grid, so the blocks of the cells that meet the band are the band's
// own; a cell that misses the band still gets a row or column of empty blocks.
struct CellGrid {
    uint64_t start;
    uint32_t shift;
    uint64_t cells;
};

uint64_t BlocksAcross(const CellGrid& grid, uint64_t start, uint64_t end, uint32_t blockShift) {
    if (grid.cells == 0) return 0;
    uint64_t meeting = 0;
    uint64_t blocks = 0;
    if (end > start && end > grid.start) {
        const uint64_t first = start > grid.start ? (start - grid.start) >> grid.shift : 0;
        const uint64_t last = std::min((end - 1 - grid.start) >> grid.shift, grid.cells - 1);
        if (first <= last) {
            meeting = last - first + 1;
            blocks = Span(std::max(grid.start + (first << grid.shift), start),
                          std::min(grid.start + ((last + 1) << grid.shift), end), blockShift);
        }
    }
    return blocks + (grid.cells - meeting);
}

struct ResolutionCount {
    uint64_t precinctsAcross;
    uint64_t precinctsDown;
    uint64_t codeBlocks;  // in all its bands
    uint32_t bands;
};

// As OpenJPEG lays out one resolution of a tile-component: its precincts, and
// the code-blocks of each band in each precinct.
ResolutionCount CountResolution(const J2kRect& tile, const J2kCoding& coding, uint32_t r) {
    const uint32_t level = coding.levels - r;
    const uint32_t pdx = coding.precinctWidth[r];
    const uint32_t pdy = coding.precinctHeight[r];
    const J2kRect res{CeilShift(tile.x0, level), CeilShift(tile.y0, level), CeilShift(tile.x1, level),
                      CeilShift(tile.y1, level)};
    ResolutionCount count{Span(res.x0, res.x1, pdx), Span(res.y0, res.y1, pdy), 0, r == 0 ? 1u : 3u};
    const uint64_t startX = (res.x0 >> pdx) << pdx;
    const uint64_t startY = (res.y0 >> pdy) << pdy;
    const CellGrid across = r == 0 ? CellGrid{startX, pdx, count.precinctsAcross}
                                   : CellGrid{CeilShift(startX, 1), pdx - 1, count.precinctsAcross};
    const CellGrid down = r == 0 ? CellGrid{startY, pdy, count.precinctsDown}
                                 : CellGrid{CeilShift(startY, 1), pdy - 1, count.precinctsDown};
    const uint32_t blockWidth = std::min(coding.blockWidth, across.shift);
    const uint32_t blockHeight = std::min(coding.blockHeight, down.shift);
    for (uint32_t band = r == 0 ? 0 : 1; band <= (r == 0 ? 0u : 3u); ++band) {
        const uint64_t ox = band & 1;
        const uint64_t oy = band >> 1;
        const J2kRect b = r == 0 ? res
                                 : J2kRect{BandEdge(tile.x0, ox, level), BandEdge(tile.y0, oy, level),
                                           BandEdge(tile.x1, ox, level), BandEdge(tile.y1, oy, level)};
        count.codeBlocks = SaturatingAdd(count.codeBlocks,
                                         SaturatingMultiply(BlocksAcross(across, b.x0, b.x1, blockWidth),
                                                            BlocksAcross(down, b.y0, b.y1, blockHeight)));
    }
    return count;
}

}  // namespace

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<uint64_t>::max() : product;
}

J2kTileCost TileDecodeCost(const J2kSize& size, uint64_t tile, const J2kTileCoding& coding) {
    const J2kRect area = size.Tile(tile);
    const uint64_t components = coding.components.size();
    J2kTileCost cost{0, 0, 0};
    uint64_t mostPrecincts = 0;
    uint64_t mostResolutions = 0;
    for (const J2kCoding& component : coding.components) {
        mostResolutions = std::max<uint64_t>(mostResolutions, component.levels + 1);
        cost.structures = SaturatingAdd(cost.structures, (component.levels + 1) * kResolutionBytes);
        for (uint32_t r = 0; r <= component.levels; ++r) {
            const ResolutionCount count = CountResolution(area, component, r);
            const uint64_t precincts = SaturatingMultiply(count.precinctsAcross, count.precinctsDown);
            mostPrecincts = std::max(mostPrecincts, precincts);
            cost.packets = SaturatingAdd(cost.packets, SaturatingMultiply(precincts, coding.layers));
            cost.structures =
                SaturatingAdd(cost.structures, SaturatingMultiply(precincts, count.bands * kPrecinctBytes));
            cost.structures = SaturatingAdd(cost.structures, SaturatingMultiply(count.codeBlocks, kCodeBlockBytes));
        }
    }
    const uint64_t include = SaturatingMultiply(
        SaturatingMultiply(uint64_t{coding.layers} + 1, mostResolutions * components),
        SaturatingMultiply(mostPrecincts, kIncludeBytes));
    const uint64_t iterators =
        SaturatingMultiply(uint64_t{coding.progressionChanges} + 1,
                           kIteratorBytes + components * (kIteratorComponentBytes +
                                                          mostResolutions * kIteratorResolutionBytes));
    const uint64_t width = area.x1 - area.x0;
    const uint64_t height = area.y1 - area.y0;
    const uint64_t samples =
        DecodesInPlace(size) ? 0 : SaturatingMultiply(SaturatingMultiply(width, height), components * kSampleBytes);
    cost.working = SaturatingAdd(SaturatingAdd(include, iterators),
                                 samples + std::max(width, height) * kTransformBytesPerSample + kBlockDecodeBytes);
    return cost;
}

uint64_t TileHeadersCost(const J2kSize& size) {
    return kDecoderBytes + size.Tiles() * (kTileHeaderBytes + size.components.size() * kComponentHeaderBytes);
}

uint64_t ImageCost(const J2kSize& size) {
    const uint64_t samples = SaturatingMultiply(size.image.x1 - size.image.x0, size.image.y1 - size.image.y0);
    return SaturatingMultiply(samples, size.components.size() * kSampleBytes);
}

bool DecodesInPlace(const J2kSize& size) {
    return size.Tiles() == 1 && size.tileX0 == 0 && size.tileY0 == 0 && size.image.x0 == 0 && size.image.y0 == 0 &&
           size.image.x1 == size.tileWidth && size.image.y1 == size.tileHeight;
}

}  // namespace dicomio3
