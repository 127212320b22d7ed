// The least a Huffman-coded JPEG scan can take: one bit per coded unit (a block
// of a DCT scan, a sample of a lossless one) of each component in the scan, as
// every unit starts with a code of at least one bit. Bytes that hold fewer bits
// than the units of the picture claimed cannot be that picture.
#pragma once

#include <cstdint>

namespace imageio3 {

struct Sampling {
    uint32_t horizontal;
    uint32_t vertical;
};

// Units of `side` x `side` samples one component of a width x height frame holds;
// 0 for sampling factors of 0.
constexpr uint64_t ComponentUnits(uint32_t width, uint32_t height, Sampling component, Sampling largest,
                                  uint32_t side) {
    if (component.horizontal == 0 || component.vertical == 0 || largest.horizontal == 0 || largest.vertical == 0 ||
        side == 0)
        return 0;
    const auto across = (uint64_t{width} * component.horizontal + uint64_t{largest.horizontal} * side - 1) /
                        (uint64_t{largest.horizontal} * side);
    const auto down = (uint64_t{height} * component.vertical + uint64_t{largest.vertical} * side - 1) /
                      (uint64_t{largest.vertical} * side);
    return across * down;
}

constexpr bool EntropyBytesCanHold(uint64_t units, uint64_t bytes) { return units / 8 + (units % 8 != 0) <= bytes; }

}  // namespace imageio3
