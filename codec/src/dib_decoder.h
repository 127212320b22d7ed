// A whole DIB inside a container (a BMP file, an icon resource): colour table and
// pixels, every offset checked against the bytes the container holds.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "decoded_image.h"
#include "dib_header.h"
#include "dib_pixels.h"

namespace imgcodec {

// `dib` starts at the header and ends where the container's data ends; `header`
// was read from it (a container may adjust it, e.g. the doubled icon height).
// The pixels start at `pixelOffset` (from the header's first byte) or, without
// one, right after the colour table. Fails when the header claims a colour
// table beyond the data or the offset lies outside it.
bool DecodeDib(std::span<const uint8_t> dib, const DibHeader& header, std::optional<size_t> pixelOffset,
               DecodeWhat what, DibTarget target, DecodedImage& out);

}  // namespace imgcodec
