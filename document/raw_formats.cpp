/*
 * Qkf, Tem and raw rasters are refused with 0, leaving document and file untouched.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t LoadQkf(ImageDocument&, const char*) { return 0; }
int32_t LoadTem(ImageDocument&, int32_t) { return 0; }
int32_t ReadRawRaster(ImageDocument&, platform::File&, int32_t, int32_t) { return 0; }

}  // namespace imageio3
