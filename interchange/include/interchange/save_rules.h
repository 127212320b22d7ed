// What a save depends on besides the pixels: the format the path's extension
// names, the resolution in pixels per metre, and the raster checks that come
// before anything is allocated.
#pragma once

#include <cstdint>

#include "imageio3/imageio3.h"

namespace imageio3 {

enum class SaveFormat { None, Jpeg, Bmp, Tiff, Dicom };

// By the text after the last '.', lower-cased: jpg, jpeg, bmp, tif, dcm, and
// tiff as an alias of tif.
SaveFormat SaveFormatOf(const char* path);

// 300 and 403 dpi keep the values stored files have always carried (11810 and
// 15746); every other resolution is converted at 100 / 2.54 and truncated.
int32_t StoredPixelsPerMetre(int32_t dotsPerInch);

// A 24-bit document-layout raster with pixels whose row and DIB sizes fit the
// 32-bit fields of a descriptor.
bool IsSavableRaster(const ImageDesc* raster);

}  // namespace imageio3
