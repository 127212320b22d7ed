// Run-length coded DIB pixels (BI_RLE8, BI_RLE4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace imgcodec {

// Expands the stream into rows of 8-bit indexes, top row first, `stride` bytes
// apart in `rows` (zero-filled by the caller). The stream starts at the bottom row.
// Pixels it skips or never reaches keep index 0; runs past a row's end are
// clipped; expansion stops at the end-of-bitmap code, above the top row or where
// the stream ends, so a truncated stream yields the rows it holds.
void ExpandRle(std::span<const uint8_t> stream, int bitsPerPixel, int64_t width, int64_t height, uint8_t* rows,
               size_t stride);

}  // namespace imgcodec
