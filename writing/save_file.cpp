/*
 * Both functions return 0 at once, without using the path or the raster.
 */
#include "writing/save_file.h"

namespace imageio3 {

int32_t SaveFile(const Services&, const char*, const ImageDesc*, int32_t, const SaveRequest*) { return 0; }
int32_t SaveWithResolutions(const Services&, const char*, ImageDesc, int32_t, int32_t) { return 0; }

}  // namespace imageio3
