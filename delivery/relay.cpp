/*
 * Returns 0 for every call, opening no file and reading no argument.
 */
#include "delivery/relay.h"

namespace imageio3 {

int32_t RelayFile(ImageIO&, const char*, const int32_t*, int32_t, int32_t, int32_t) { return 0; }

}  // namespace imageio3
