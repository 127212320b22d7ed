// Run-length coded DIB pixels (BI_RLE8, BI_RLE4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace imgcodec {

// Receives row `row` (0 the top) as `width` 8-bit indexes.
using RleRowSink = std::function<void(size_t row, const uint8_t* indexes)>;

// Expands the stream, which starts at the bottom row, handing every row to
// `sink` once, bottom row first, as soon as the stream has moved past it.
// Pixels it skips or never reaches keep index 0; runs past a row's end are
// clipped; expansion stops at the end-of-bitmap code, above the top row or where
// the stream ends, so a truncated stream yields the rows it holds.
void ExpandRle(std::span<const uint8_t> stream, int bitsPerPixel, int64_t width, int64_t height, const RleRowSink& sink);

}  // namespace imgcodec
