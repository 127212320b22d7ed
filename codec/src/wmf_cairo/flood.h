// Flood fills on the page's pixels: the area bounded by a colour (FLOODFILL), or
// the area of one colour (EXTFLOODFILL's surface fill), from a seed pixel.
#pragma once

#include <libwmf/ipa.h>

#include "canvas.h"

namespace imgcodec::wmf {

void FloodFill(Canvas& canvas, Point seed, wmfRGB colour, bool fillSurface, wmfRGB fill);

}  // namespace imgcodec::wmf
