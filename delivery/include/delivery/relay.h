#pragma once

#include <cstdint>

#include "imageio3/component_abi.h"

namespace imageio3 {

// Opens path through the component's own table, fits or fills it into
// width x height and hands it to relay3.
int32_t RelayFile(ComponentBase& component, const char* path, const int32_t* size, int32_t value1, int32_t value2,
                  int32_t fill);

}  // namespace imageio3
