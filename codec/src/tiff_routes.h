// The two ways a TIFF's pixels reach the 24-bit rows: libtiff's RGBA reader, and
// the codec's own reading of the samples through libtiff's strips and tiles.
#pragma once

#include <tiffio.h>

#include "decoded_image.h"
#include "tiff_layout.h"

namespace imgcodec {

struct TiffRoute {
    bool (*accepts)(TIFF* tiff, const TiffLayout& layout);
    // `out` holds the header and zeroed rows; the route adds an alpha plane
    // when the picture has alpha.
    bool (*decode)(TIFF* tiff, const TiffLayout& layout, DecodedImage& out);
};

bool RgbaAccepts(TIFF* tiff, const TiffLayout& layout);
bool DecodeRgba(TIFF* tiff, const TiffLayout& layout, DecodedImage& out);

bool SamplesAccept(TIFF* tiff, const TiffLayout& layout);
// Samples wider than 8 bits, which the RGBA reader truncates, and inks with a
// profile, which it converts without, or with alpha, which it drops.
bool OwnSamplesAccept(TIFF* tiff, const TiffLayout& layout);
bool DecodeSamples(TIFF* tiff, const TiffLayout& layout, DecodedImage& out);

}  // namespace imgcodec
