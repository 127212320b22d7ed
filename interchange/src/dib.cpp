#include "interchange/dib.h"

#include "raster/image_desc.h"
#include "platform/platform.h"
#include "interchange/dib_conversion.h"
#include "interchange/save_file.h"

namespace imageio3 {

// Both operations ask the platform to free unused libraries, as making an image
// document does, though the conversion needs no document of its own.
int32_t DibToRaster(DibHandle dib, ImageDesc* raster) {
    platform::FreeUnusedLibraries();
    return ConvertDib(dib, raster);
}

int32_t DibToFile(const Services& services, const char* path, DibHandle dib, int32_t xResolution,
                  int32_t yResolution) {
    platform::FreeUnusedLibraries();
    if (!path) return 0;
    ImageDesc local{};
    if (!ConvertDib(dib, &local)) return 0;
    auto pixels = platform::PageBuffer::Allocate(static_cast<size_t>(RasterBytes(local.stride, local.height)));
    if (!pixels) return 0;
    local.bits = pixels.data();
    if (!ConvertDib(dib, &local)) return 0;

    if (xResolution < 0 || yResolution < 0) xResolution = yResolution = 300;
    return SaveWithResolutions(services, path, local, xResolution, yResolution) != 0 ? 1 : 0;
}

}  // namespace imageio3
