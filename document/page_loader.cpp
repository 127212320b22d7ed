/*
 * Page files are never opened here: both entry points answer 0 and leave the document as it was.
 */
#include "document/loaders.h"

namespace imageio3 {

int32_t LoadPageDocument(ImageDocument&, const char*) { return 0; }
int32_t ReadPageInfo(ImageDocument&, const char*) { return 0; }

}  // namespace imageio3
