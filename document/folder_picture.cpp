/*
 * Returns 0 and neither describes nor draws a picture.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t MakeFolderPicture(ImageDocument&) { return 0; }

}  // namespace imageio3
