// The DC's pen and brush as cairo sources and line settings, and the raster
// operations metafiles combine them with.
#pragma once

#include <libwmf/ipa.h>

#include <cstdint>

#include "canvas.h"

namespace imgcodec::wmf {

class BitmapStore;

// Pen widths of at most one logical unit are hairlines, one pixel at any scale
// (libwmf turns the hairline width 0 into 1); wider pens scale with the picture.
double PenPixels(const Canvas& canvas, const wmfDC& dc);

// Sets the line width, dashes, caps, joins and colour; false when the pen draws nothing.
bool UsePen(const Canvas& canvas, const wmfDC& dc);
// Sets the brush as the source (colour, hatch or pattern bitmap); false for a null brush.
bool UseBrush(cairo_t* cr, const wmfDC& dc, const BitmapStore& bitmaps);
// Solid `colour` through the DC's binary raster operation; false when it leaves the page as it is.
bool UseColour(cairo_t* cr, const wmfDC& dc, wmfRGB colour);

// What a ternary raster operation does with the brush or a bitmap.
enum class Blit { Source, Black, White, InvertPage, InvertBySource, And, Or };
Blit BlitOf(uint32_t rop);
// Sets the operator (and, for the fixed colours, the source) for `blit`.
void UseBlit(cairo_t* cr, Blit blit);

}  // namespace imgcodec::wmf
