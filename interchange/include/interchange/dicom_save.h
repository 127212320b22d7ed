// DICOM files through the dicomio3 component.
#pragma once

#include <cstdint>

#include "imageio3/imageio3.h"

namespace imageio3 {

// `raster` has passed IsSavableRaster. Returns SaveDicom's one-byte result, or 0
// when the component cannot be had (with the user told) or the path is too long
// for it.
int32_t SaveDicomFile(const char* path, const ImageDesc& raster);

}  // namespace imageio3
