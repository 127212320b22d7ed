// What a packed DIB's header says and where its colour table and rows lie, read
// from the bytes of a block whose size is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "raster/row_expanders.h"

namespace imageio3 {

struct DibLayout {
    int32_t width = 0;
    int32_t height = 0;     // positive
    bool topDown = false;   // an info header with a negative height: the top row comes first
    int32_t bitCount = 0;
    uint32_t compression = 0;
    size_t headerBytes = 0;  // the header's size field
    size_t entrySize = 0;    // 4 after an info header, 3 after a core header
    uint64_t tableEntries = 0;
};

// The header of a 12-byte core header or of an info header (40 bytes, or a later
// version of 52, 56, 108 or 124 bytes), when the block holds it, the picture has
// at least one pixel and its 24-bit raster fits the 32-bit descriptor fields.
std::optional<DibLayout> ReadDibLayout(const uint8_t* block, size_t size);

// Bytes between the header and the rows.
uint64_t ColourTableBytes(const DibLayout& layout);

struct DibRows {
    const uint8_t* rows;
    int64_t stride;
    Palette palette;
};

// The colour table and rows, when the block holds every one of them.
std::optional<DibRows> LocateRows(const DibLayout& layout, const uint8_t* block, size_t size);

}  // namespace imageio3
