/*
 * Returns 0 for any target size, leaving the document unchanged.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t LoadFigure(ImageDocument&, const ImageDesc*) { return 0; }

}  // namespace imageio3
