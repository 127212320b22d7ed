/*
 * Both functions return 0 and write to neither document nor header.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t LoadDicom(ImageDocument&) { return 0; }
int32_t ReadDicomInfo(ImageDocument&, BITMAPINFO*) { return 0; }

}  // namespace imageio3
