/*
 * Both functions return 0 at once and write nothing through their pointer arguments.
 */
#include "writing/memory_coding.h"

namespace imageio3 {

int32_t EncodeToMemory(ImageIO&, uint8_t**, int32_t*, int32_t, const ImageDesc*, int32_t) { return 0; }
int32_t DecodeFromMemory(ImageIO&, const uint8_t*, uint32_t, uint32_t, ImageDesc**) { return 0; }

}  // namespace imageio3
