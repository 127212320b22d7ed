// Layer: interchange, above delivery: saving rasters, DIB blocks and in-memory
// coding. May use every layer below it.
#pragma once

#include <cstdint>

#include "document/services.h"
#include "imageio3/imageio3.h"

namespace imageio3 {

// Writes a 24-bit document-layout raster as JPEG, BMP, TIFF or DICOM by the path's extension.
int32_t SaveFile(const Services& services, const char* path, const ImageDesc* raster, int32_t mode,
                 const SaveRequest* request);
// The same without a request: resolutions in dots per inch, the codec's defaults.
int32_t SaveWithResolutions(const Services& services, const char* path, ImageDesc raster,
                            int32_t xResolution, int32_t yResolution);

}  // namespace imageio3
