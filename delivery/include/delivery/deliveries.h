// The ways Read hands a loaded document to the host, and the EXIF copy-out.
// Each returns 1 when the host's raster was written as asked, 0 when it was refused.
#pragma once

#include <cstdint>

#include "protocol/loader.h"
#include "raster/fit_geometry.h"
#include "document/exif_block.h"
#include "imageio3/imageio3.h"

namespace imageio3 {

// The document's rows, unchanged, into a host raster at least as large as the picture.
int32_t AsIsCopy(const ImageDesc& source, const ImageDesc& host);

// Between 24 and 32 bits; the alpha bytes of a 32-bit picture go to `alphaPlane`
// (one byte per pixel; only its stride and bits are read) when it has bits.
int32_t Adapt(const ImageDesc& source, const ImageDesc& host, const ImageDesc* alphaPlane);

// The source resampled to fit or fill the host raster, on white, placed as a
// picture of `placed` size (the source's own, or the whole picture it was decoded
// reduced from). `kept` is the resampler instance the component keeps; it is
// loaded here when empty.
int32_t FitFill(ComponentRef& kept, const ImageDesc& source, PictureSize placed, const ImageDesc& host,
                FitMode mode);

// Hands an EXIF block to the host's record (byte 4 and bytes 88 to 1307); 0
// without a record.
int32_t ExifCopyOut(const ExifBlock& exif, void* record);

}  // namespace imageio3
