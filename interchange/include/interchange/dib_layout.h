// What a packed DIB's header says and where its colour table and rows lie, read
// from the bytes of a block whose size is known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "raster/dib_header.h"
#include "raster/row_expanders.h"

namespace imageio3 {

// The header of a 12-byte core header or of an info header (40 bytes, or a later
// version of 52, 56, 108 or 124 bytes), when the block holds it, the picture has
// at least one pixel and its 24-bit raster fits the 32-bit descriptor fields.
std::optional<DibFields> ReadDibLayout(const uint8_t* block, size_t size);

struct DibRows {
    const uint8_t* rows;
    int64_t stride;
    Palette palette;
};

// The colour table and rows, when the block holds every one of them.
std::optional<DibRows> LocateRows(const DibFields& layout, const uint8_t* block, size_t size);

}  // namespace imageio3
