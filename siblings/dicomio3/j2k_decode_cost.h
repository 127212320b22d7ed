// What OpenJPEG 2.5 sets aside to decode a code stream, reckoned from the
// structure the marker walk reads. Each figure bounds its allocations from above:
// its structure sizes on a 64-bit system, with the allocator's overhead. Counts
// too large for 64 bits saturate.
#pragma once

#include <cstdint>

#include "j2k_markers.h"

namespace dicomio3 {

struct J2kTileCost {
    uint64_t packets;     // one per layer, precinct, resolution and component
    uint64_t structures;  // precincts and code-blocks, kept (and reused) until the decode ends
    uint64_t working;     // the tile's samples, packet iterator and transform rows, given back after it
};

J2kTileCost TileDecodeCost(const J2kSize& size, uint64_t tile, const J2kTileCoding& coding);

// The decoder's own state, and the coding parameters of every tile, set aside
// as the main header is read.
uint64_t TileHeadersCost(const J2kSize& size);

// The decoded image: every component's samples as 32-bit integers (components
// are full size, as the geometry check requires).
uint64_t ImageCost(const J2kSize& size);

// Whether a tile decodes straight into the image, without samples of its own:
// a single tile that is exactly the image.
bool DecodesInPlace(const J2kSize& size);

uint64_t SaturatingAdd(uint64_t a, uint64_t b);
uint64_t SaturatingMultiply(uint64_t a, uint64_t b);

}  // namespace dicomio3
