// Print resolution conversions between the files' units and the DIB's pixels per metre.
#pragma once

#include <cstdint>

namespace imgcodec {

enum class ResolutionUnit { Inch, Centimetre };

// Nearest whole pixels per metre; 0 for a value that is not a positive finite
// number or does not fit.
int32_t NearestPixelsPerMetre(double value, ResolutionUnit unit);
// Nearest whole dots per inch for a DIB field (ppm x 0.0254); 0 for 0 or less,
// at most 65535 (the widest field a file format here can hold).
uint16_t NearestDotsPerInch(int32_t pixelsPerMetre);

}  // namespace imgcodec
