// The checks a host raster passes before rows are written into it.
#pragma once

#include <cstdint>

#include "imageio3/imageio3.h"

namespace imageio3 {

// True when `host` is at least width x height pixels and its rows hold rowBytes.
inline bool HostRasterHolds(const ImageDesc& host, int64_t width, int64_t height, int64_t rowBytes) {
    return host.bits && host.width >= width && host.height >= height && host.stride >= rowBytes;
}

}  // namespace imageio3
