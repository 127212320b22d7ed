// A TIFF's embedded ICC profile (tag 34675), for its decoded rows.
#pragma once

#include <cstdint>
#include <span>

#include <tiffio.h>

#include "icc_colour.h"

namespace imgcodec {

// The profile's bytes, which libtiff holds while the file is open; empty without one.
std::span<const uint8_t> EmbeddedTiffProfile(TIFF* tiff);

// What takes the decoded 24-bit rows of a grey or RGB-based picture to sRGB when
// the file has a usable profile; empty for every other picture. Inks go through
// their profile as they are read (MakeProfileTransform).
IccTransform TiffProfile(TIFF* tiff);

}  // namespace imgcodec
