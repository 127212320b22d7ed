// The pixel rows of a DIB, turned into a decoder's result.
#pragma once

#include <span>

#include "decoded_image.h"
#include "dib_header.h"

namespace imgcodec {

// Native keeps indexed pixels and 16-bit pixels with 5-6-5, 5-5-5 or 4-4-4 masks
// as they are; Bgr24 delivers every depth as 24-bit BGR.
enum class DibTarget { Native, Bgr24 };

// Decodes rows or a run-length stream starting at the first byte of `pixels`
// (which ends where the input ends) into `out`, whose colour table the caller has
// filled. Uncompressed rows must all lie inside `pixels`. 32-bit pixels become
// 24-bit BGR with an alpha plane when the masks name an alpha channel that is not
// zero throughout.
bool DecodeDibPixels(const DibHeader& header, std::span<const uint8_t> pixels, DecodeWhat what, DibTarget target,
                     DecodedImage& out);

}  // namespace imgcodec
