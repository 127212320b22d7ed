// Lanczos-3 scaling of 24-bit interleaved rasters through zimg. zimg works on
// planes; the rows it asks for are split into small ring buffers as it goes and
// its output rows are joined back the same way, so no full-size planar copy is
// ever made. Sides zimg will not take in one piece are scaled in tiles.
#pragma once

#include <cstddef>
#include <cstdint>

namespace resample3 {

struct Plane24 {
    uint8_t* bits;
    ptrdiff_t stride;
    unsigned width;
    unsigned height;
};

// False when zimg refuses the sizes or the work buffers cannot be had; the
// destination may then be partly written.
bool Scale(const Plane24& source, const Plane24& destination);

}  // namespace resample3
