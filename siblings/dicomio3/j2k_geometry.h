// What the data set says a JPEG 2000 frame holds, and the check of a code
// stream's components against it: made once from the code stream's own header,
// before OpenJPEG sees the bytes, and once more on what OpenJPEG decoded.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dicomio3 {

struct J2kGeometry {
    uint32_t width;
    uint32_t height;
    uint32_t components;
    uint32_t bytesPerSample;  // of the native pixel data the frame becomes: 1 or 2
};

// One component as a code stream describes it: its size on its own sampling
// grid, the grid's step, and its samples' precision and sign.
struct J2kComponentShape {
    uint32_t width;
    uint32_t height;
    uint32_t dx;
    uint32_t dy;
    uint32_t precision;
    bool isSigned;
};

// Empty when there are `expected`'s components, each full size and like the
// first in precision and sign; what differs otherwise.
std::string ShapeMismatch(std::span<const J2kComponentShape> components, const J2kGeometry& expected);

}  // namespace dicomio3
