// JPEG, BMP and TIFF files through the codec, from the raster's 24-bit rows.
#pragma once

#include <cstdint>

#include "document/services.h"
#include "imageio3/imageio3.h"
#include "raster/info_header.h"

namespace imageio3 {

// What only a JPEG save takes.
struct JpegSettings {
    uint8_t quality;
    const uint16_t* makerValues;  // ten values, or null for none
};

// `raster` has passed IsSavableRaster. Returns the codec's EncodeImage result, or
// 0 when the buffers or the codec object cannot be had.
int32_t EncodeWithCodec(const Services& services, const char* path, const ImageDesc& raster,
                        PelsPerMetre resolution, const JpegSettings* jpeg);

}  // namespace imageio3
