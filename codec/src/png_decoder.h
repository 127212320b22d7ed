// PNG streams inside containers (icon entries, BI_PNG bitmaps), through libpng.
#pragma once

#include "decoded_image.h"

namespace imgcodec {

// Any PNG becomes 24-bit BGR, with an alpha plane when some pixel is not opaque.
bool DecodePng(Input in, DecodeWhat what, DecodedImage& out);

}  // namespace imgcodec
