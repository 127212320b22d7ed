/*
 * Both functions return 0 at once and leave their arguments untouched.
 */
#include "writing/dib.h"

namespace imageio3 {

int32_t DibToRaster(const Services&, DibHandle, ImageDesc*) { return 0; }
int32_t DibToFile(const Services&, const char*, DibHandle, int32_t, int32_t) { return 0; }

}  // namespace imageio3
