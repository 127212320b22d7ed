/*
 * Reports failure for every collage, leaving the document as it was.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t LoadCollage(ImageDocument&, int32_t, uint16_t) { return 0; }

}  // namespace imageio3
