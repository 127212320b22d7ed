// Walking the colour-table indexes of one DIB row of 1, 2, 4 or 8 bits: pixels
// fill each byte from its high-order bits down, and every row starts on a byte.
#pragma once

#include <cstdint>

namespace imageio3 {

template <int Bits, class Visit>
inline void ForEachIndex(const uint8_t* row, int64_t width, Visit&& visit) {
    static_assert(Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8);
    constexpr int kPerByte = 8 / Bits;
    constexpr unsigned kMask = (1u << Bits) - 1;
    int64_t x = 0;
    for (; x + kPerByte <= width; x += kPerByte) {
        const unsigned byte = row[x / kPerByte];
        for (int k = 0; k < kPerByte; ++k) visit(x + k, (byte >> (8 - Bits * (k + 1))) & kMask);
    }
    if (x < width) {
        const unsigned byte = row[x / kPerByte];
        for (int k = 0; x + k < width; ++k) visit(x + k, (byte >> (8 - Bits * (k + 1))) & kMask);
    }
}

}  // namespace imageio3
