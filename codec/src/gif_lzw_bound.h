// How many pixels a GIF frame's data can decode to at most, so that a picture
// claiming more than its few bytes could ever paint is refused before any
// raster is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_image.h"

namespace imgcodec {

// `dataStart` is the first sub-block after the frame's code size byte, which
// `codeSize` holds. Every code takes at least codeSize + 1 bits and stands for
// at most 4096 pixels; only the sub-blocks as far as they lie in the input count.
uint64_t MostLzwPixels(Input in, size_t dataStart, int codeSize);

}  // namespace imgcodec
