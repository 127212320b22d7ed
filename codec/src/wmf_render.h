// Drawing a metafile whose records the decoder has walked and found sound: the
// picture's size and, for DecodeWhat::Image, its pixels, 24-bit on white, at 96
// dpi with the longer side at most 4096 pixels (the picture scaled down, pens
// and fonts with it). Each platform has its own implementation (on Linux,
// libwmf's player with a device of ours on cairo, wmf_cairo/); the decoder is
// the same everywhere.
#pragma once

#include "decoded_image.h"

namespace imgcodec {

constexpr double kWmfDotsPerInch = 96.0;
constexpr double kWmfLongestSide = 4096.0;

bool RenderMetafile(Input metafile, DecodeWhat what, DecodedImage& out);

}  // namespace imgcodec
