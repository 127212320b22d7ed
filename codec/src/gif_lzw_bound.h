// How many pixels a GIF frame's data can decode to at most, so that a picture
// claiming more than its few bytes could ever paint is refused before any
// raster is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_image.h"

namespace imgcodec {

// `dataStart` is the first sub-block after the frame's code size byte; only the
// sub-blocks as far as they lie in the input count. The j-th code after a clear
// is at least as wide as j needs bits and names at most j pixels, and no code
// is wider than 12 bits or names more than 4096: at most 4096 pixels in 12 bits.
uint64_t MostLzwPixels(Input in, size_t dataStart);

}  // namespace imgcodec
