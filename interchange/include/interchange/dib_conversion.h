// The conversion of a DIB block into a caller's 24-bit document-layout raster.
#pragma once

#include <cstdint>

#include "imageio3/imageio3.h"

namespace imageio3 {

// With raster->bits null a size query: the raster is described and 1 returned.
// Otherwise the caller's raster (at least its stated width and height) receives
// the pixel bytes; the bytes after them in each row are left alone. Every call that
// reads a valid header rewrites the caller's descriptor, bits excepted.
int32_t ConvertDib(DibHandle dib, ImageDesc* raster);

}  // namespace imageio3
