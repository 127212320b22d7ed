/*
 * Returns 0 whether or not pixels are asked for.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t LoadGraphic(ImageDocument&, int32_t) { return 0; }

}  // namespace imageio3
