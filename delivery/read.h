#pragma once

#include <cstdint>

#include "component/image_io.h"

namespace imageio3 {

// Delivers the current document to the host's raster in one of six modes.
int32_t Read(ImageIO& io, const ReadRequest* request, int32_t mode, ImageDesc* raster, void* auxiliary);

}  // namespace imageio3
