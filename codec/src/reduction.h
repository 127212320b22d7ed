// Choosing how far a decoder that scales while decoding may reduce a picture.
#pragma once

#include <cstdint>

#include "decoded_image.h"

namespace imgcodec {

// A side decoded at 1/reduction, rounded up.
inline uint32_t ReducedSide(uint32_t side, unsigned reduction) { return (side + reduction - 1) / reduction; }

// The largest of 8, 4 and 2 whose reduced picture still reaches `atLeast`; 1
// when none does.
unsigned ReductionFor(uint32_t width, uint32_t height, MinimumSize atLeast);

// Fewer pixels over the same print size.
int32_t ReducedPelsPerMeter(int32_t pelsPerMeter, unsigned reduction);

}  // namespace imgcodec
