// PNG pictures and PNG streams inside containers (icon entries, BI_PNG bitmaps),
// through libpng.
#pragma once

#include "decoded_image.h"

namespace imgcodec {

enum class PngDepth {
    Own,    // palette and grey pictures without transparency keep their 1-8 bit indices
    Bgr24,  // every picture as 24-bit BGR
};

// 24-bit BGR, with an alpha plane when some pixel is not opaque, unless `depth`
// lets a palette or grey picture keep its indices. 16-bit samples are rounded.
bool DecodePngStream(Input in, DecodeWhat what, PngDepth depth, DecodedImage& out);

}  // namespace imgcodec
