// Between interleaved blue-green-red rows and three planes, one byte per sample.
#pragma once

#include <cstddef>
#include <cstdint>

namespace resample3 {

// Pixels [left, right) of an interleaved row into the same columns of three planes.
void Deinterleave(const uint8_t* row, size_t left, size_t right, uint8_t* plane0, uint8_t* plane1,
                  uint8_t* plane2);
// The reverse.
void Interleave(const uint8_t* plane0, const uint8_t* plane1, const uint8_t* plane2, size_t left,
                size_t right, uint8_t* row);

}  // namespace resample3
