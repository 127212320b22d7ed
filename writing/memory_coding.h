/*
 * Declares two calls that take an ImageIO and have pointer parameters for their output beside an
 * int32_t return value.
 */
#pragma once

#include <cstdint>

#include "component/image_io.h"

namespace imageio3 {

int32_t EncodeToMemory(ImageIO& io, uint8_t** buffer, int32_t* length, int32_t type,
                       const ImageDesc* raster, int32_t quality);
int32_t DecodeFromMemory(ImageIO& io, const uint8_t* data, uint32_t length, uint32_t type,
                         ImageDesc** result);

}  // namespace imageio3
