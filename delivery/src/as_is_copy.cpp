#include <algorithm>
#include <cstring>

#include "delivery/deliveries.h"
#include "delivery/host_raster.h"
#include "raster/image_desc.h"

namespace imageio3 {

// A 24-bit host gets the pixel bytes of each row and keeps its row ends; any other
// depth gets the rows as the load produced them, up to the shorter stride.
int32_t AsIsCopy(const ImageDesc& source, const ImageDesc& host) {
    if (source.width <= 0 || source.height <= 0 || !source.bits) return 1;
    const bool host24 = host.bitsPerPixel == 24;
    const int64_t need = RowPixelBytes(source.width, host24 ? 24 : source.bitsPerPixel);
    if (!HostRasterHolds(host, source.width, source.height, need)) return 0;
    const int64_t count = host24 ? std::min<int64_t>(need, source.stride) : std::min(host.stride, source.stride);
    if (count <= 0) return 1;
    for (int64_t row = 0; row < source.height; ++row)
        std::memcpy(host.bits + row * host.stride, source.bits + row * source.stride, static_cast<size_t>(count));
    return 1;
}

}  // namespace imageio3
