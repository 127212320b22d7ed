/*
 * Reports failure for every codec kind, leaving document and header untouched.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t ReadCodecInfo(ImageDocument&, FileKind, int32_t, BITMAPINFO*) { return 0; }
int32_t LoadCodec(ImageDocument&, FileKind, const LoadOptions&) { return 0; }

}  // namespace imageio3
