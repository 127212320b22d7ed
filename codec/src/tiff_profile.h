// A TIFF's embedded ICC profile (tag 34675) applied to its decoded rows.
#pragma once

#include <tiffio.h>

#include "decoded_image.h"

namespace imgcodec {

// Takes the decoded 24-bit rows of a grey or RGB-based picture to sRGB when the
// file has a usable profile; leaves every other picture as it is.
void ConvertTiffToSrgb(TIFF* tiff, DecodedImage& out);

}  // namespace imgcodec
