/*
 * Delivers nothing and returns 0 on every path, setting an error code only for a missing document
 * or a mode other than 1.
 */
#include "delivery/read.h"

namespace imageio3 {

int32_t Read(ImageIO& io, const ReadRequest*, int32_t mode, ImageDesc*, void*) {
    if (!io.currentDocument) {
        io.errorCode = kErrorNoDocument;
        return 0;
    }
    if (mode != 1) {
        io.errorCode = kErrorMode;
        return 0;
    }
    return 0;
}

}  // namespace imageio3
