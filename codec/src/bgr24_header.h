// The header every decoder here gives its 24-bit pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio3/dib_types.h"

namespace imgcodec {

struct Resolution {
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
};

// 24-bit BI_RGB header of a width x height picture whose rows take `imageSize` bytes.
void DescribeBgr24(BITMAPINFO& info, uint32_t width, uint32_t height, size_t imageSize,
                   Resolution resolution);

}  // namespace imgcodec
