// A TIFF's embedded ICC profile (tag 34675) applied to its decoded rows.
#pragma once

#include <cstdint>
#include <span>

#include <tiffio.h>

#include "decoded_image.h"

namespace imgcodec {

// The profile's bytes, which libtiff holds while the file is open; empty without one.
std::span<const uint8_t> EmbeddedTiffProfile(TIFF* tiff);

// Takes the decoded 24-bit rows of a grey or RGB-based picture to sRGB when the
// file has a usable profile; leaves every other picture as it is. Inks go
// through their profile as they are read (MakeProfileTransform).
void ConvertTiffToSrgb(TIFF* tiff, DecodedImage& out);

}  // namespace imgcodec
