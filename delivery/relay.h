#pragma once

#include <cstdint>

#include "component/image_io.h"

namespace imageio3 {

// Opens path, fits or fills it into width x height and hands it to relay3.
int32_t RelayFile(ImageIO& io, const char* path, const int32_t* size, int32_t value1, int32_t value2,
                  int32_t fill);

}  // namespace imageio3
