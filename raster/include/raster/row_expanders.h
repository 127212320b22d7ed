// Turning DIB rows (bottom row first, stride a multiple of four) of 1 to 32 bits
// into 24-bit document rows (top row first). Shared by the codec load and the DIB
// conversions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio3/imageio3.h"
#include "imageio3/dib_types.h"

namespace imageio3 {

// A colour table: `count` entries of `entrySize` bytes (4 for BITMAPINFO, 3 for a
// core header), blue, green, red first. Indexes at or past `count` give black.
struct Palette {
    const uint8_t* entries = nullptr;
    size_t entrySize = 4;
    size_t count = 0;
};

// What describes the source rows.
struct DibSource {
    const uint8_t* rows = nullptr;  // first row in memory = bottom row of the picture
    int32_t bitCount = 0;
    uint32_t compression = 0;       // 16 bits only: 0 (5-5-5) or 3 (bit fields)
    uint32_t masks[3] = {};         // 16-bit bit fields: red, green, blue
    Palette palette;                // 1, 2, 4 and 8 bits
    bool topRowFirst = false;       // rows in delivery order: the first row in memory is the top
};

// The rows described by a BITMAPINFO: its depth and compression, the three
// bit-field masks after the header, and for 8 bits and less the whole 256-entry
// colour table, whatever biClrUsed says: an index past the colours in use reads
// the entry the table holds there.
DibSource SourceOf(const BITMAPINFO& info, const uint8_t* rows);

// Writes destination.height rows of destination.width pixels into destination.bits
// at destination.stride, source row r to destination row height - 1 - r (row r with
// topRowFirst); only pixel
// bytes are written. The source holds DibStride x height bytes. 16-bit bit
// fields take any masks: each channel is scaled to 8 bits by its own mask, which
// for 5-6-5, 5-5-5 and 4-4-4 leaves the low-order bits 0. Returns 0 for a depth
// without an expander and for 16-bit data with a compression other than 0 and 3;
// 1 otherwise.
int32_t ExpandRows(const DibSource& source, const ImageDesc& destination);

}  // namespace imageio3
