// PNG pictures and PNG streams inside containers (icon entries, BI_PNG bitmaps),
// through libpng.
#pragma once

#include <memory>

#include "decoded_image.h"

namespace imgcodec {

enum class PngDepth {
    Own,    // palette and grey pictures without transparency keep their 1-8 bit indices
    Bgr24,  // every picture as 24-bit BGR
};

// 24-bit BGR, with an alpha plane when some pixel is not opaque, unless `depth`
// lets a palette or grey picture keep its indices. 16-bit samples are rounded.
bool DecodePngStream(Input in, DecodeWhat what, PngDepth depth, DecodedImage& out);

// A container's PNG stream as 24-bit BGR for a later fetch: without `rows` the
// header alone; with them, decoded whole into a producer that hands its rows out.
bool BeginPngStream(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows);

}  // namespace imgcodec
