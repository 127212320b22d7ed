// ICC profiles made with LittleCMS for the colour tests, LittleCMS's own
// conversion to sRGB as the reference, and JPEG files with and without APP2
// profile segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "png_io.h"

namespace codectest {

using Bytes = std::vector<uint8_t>;

Bytes AdobeRgbProfile();   // Adobe RGB (1998): its primaries, D65, gamma 563/256
Bytes ProPhotoProfile();   // ProPhoto RGB: its primaries, D50, gamma 1.8
Bytes SrgbProfile();       // LittleCMS's built-in sRGB
Bytes GreyProfile(double gamma);  // grey with a pure gamma tone curve, D50
// An output profile for CMYK made of two tables: inks to L*a*b* through a plain
// ink model, L*a*b* to inks with full black replacement.
Bytes CmykProfile();

// LittleCMS's conversion to sRGB blue, green, red (perceptual, black-point
// compensation) of pixels in LittleCMS format `format` (TYPE_BGR_8, TYPE_CMYK_16, ...).
Bytes ConvertToSrgb(const Bytes& profile, uint32_t format, const Bytes& pixels, size_t count);

// A reference decode made without colour management, converted through the
// picture's profile as ConvertToSrgb converts.
testsupport::PngImage ConvertReference(const testsupport::PngImage& reference, const Bytes& profile);

// The profile as APP2 segments of at most `chunk` profile bytes each, right after
// SOI, written last segment first so that only their numbers give the order.
Bytes WithIccSegments(const Bytes& jpeg, const Bytes& profile, size_t chunk);
// The same segments with one of them (numbered from 1) left out.
Bytes WithIccSegmentsMissing(const Bytes& jpeg, const Bytes& profile, size_t chunk, unsigned missing);
// The file without its APP2 profile segments.
Bytes WithoutIccSegments(const Bytes& jpeg);
// The file's profile joined from its segments in file order; empty without one.
Bytes IccProfileOf(const Bytes& jpeg);

}  // namespace codectest
