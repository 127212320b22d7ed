// Whether OpenJPEG may be given a frame, judged from the code stream's own
// headers before OpenJPEG reads a byte of it: the code stream must describe the
// picture the data set describes, hold the bytes its tiles and packets take at
// the least (a tile-part 14, a packet one), and decode within a budget of
// memory that the described picture sets.
#pragma once

#include <cstdint>
#include <string>

#include "j2k_container.h"
#include "j2k_geometry.h"

namespace dicomio3 {

// Sixteen times the native pixel data of the picture, and 32 MiB for small ones.
uint64_t J2kDecodeBudget(const J2kGeometry& expected);

// Empty when OpenJPEG may decode the frame; why not otherwise.
std::string J2kFrameRefusal(const J2kFrameLayout& frame, const J2kGeometry& expected);

}  // namespace dicomio3
