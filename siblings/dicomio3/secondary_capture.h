// Writes a 24-bit document raster as a DICOM Secondary Capture image.
#pragma once

#include "imageio3/imageio3.h"

namespace dicomio3 {

// 8-bit RGB, colour-by-pixel, explicit VR little endian, fresh UIDs. The raster
// is read as 24 bits per pixel: top row first, blue, green, red, rows `stride`
// bytes apart. The file appears at `path` complete or not at all. May throw
// std::bad_alloc.
bool SaveSecondaryCapture(const char* path, const imageio3::ImageDesc& raster);

}  // namespace dicomio3
