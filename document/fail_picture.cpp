/*
 * Returns 0 without giving the document a raster or layout.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t MakeFailPicture(ImageDocument&) { return 0; }

}  // namespace imageio3
