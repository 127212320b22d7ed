/*
 * Turns a DIB block into a caller's raster or a saved file.
 */
#pragma once

#include <cstdint>

#include "document/services.h"
#include "imageio3/imageio3.h"

namespace imageio3 {

int32_t DibToRaster(DibHandle dib, ImageDesc* raster);
// If either resolution is negative, both become 300 dpi.
int32_t DibToFile(const Services& services, const char* path, DibHandle dib, int32_t xResolution,
                  int32_t yResolution);

}  // namespace imageio3
