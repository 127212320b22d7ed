// One sample of a row as libtiff delivers it: whole 8-, 16-, 24-, 32- and 64-bit
// samples in the machine's byte order, other widths as a bit stream, highest
// bit first. Integers come as their value (signed ones by their bit pattern, as
// libtiff's RGBA reader takes them), floats as stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tiff_layout.h"

namespace imgcodec {

using SampleRead = double (*)(const uint8_t* row, size_t index, int bits);

// Null for samples this codec does not read: integers wider than 32 bits other
// than 64, floats other than 16, 24, 32 and 64 bits.
SampleRead SampleReaderFor(SampleKind kind, int bits);

// Maps a sample to 0..1: integers over their full range, floats from the
// layout's lowest..highest, clipped (not-a-number as 0).
struct SampleScale {
    double offset = 0;
    double factor = 1;
    double operator()(double sample) const {
        const double value = (sample - offset) * factor;
        return value > 0 ? (value < 1 ? value : 1) : 0;
    }
};
SampleScale ScaleFor(const TiffLayout& layout);

}  // namespace imgcodec
