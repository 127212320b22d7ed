// Turning a raster upright by its EXIF orientation (1-8), in the host: the module
// delivers pixels as the file stores them.
#pragma once

#include <cstdint>

#include "picture.h"

namespace host {

// True for the orientations (5-8) whose upright picture has width and height swapped.
bool SwapsSides(uint16_t orientation);

// The upright picture of `stored`; orientation 1 and values outside 1-8 return it as it is.
HostRaster Upright(HostRaster stored, uint16_t orientation);

}  // namespace host
