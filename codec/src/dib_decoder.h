// A whole DIB inside a container (a BMP file, an icon resource, a metafile
// record): colour table and pixels, every offset checked against the bytes the
// container holds.
#pragma once

#include <cstddef>
#include <memory>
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
// table beyond the data or the offset lies outside it. Describes the picture in
// `out`; with `rows`, starts decoding it, `mask` giving the alpha of pixels that
// carry none of their own. `file` is the mapping `dib` lies in, if any.
bool BeginDib(std::span<const uint8_t> dib, const DibHeader& header, std::optional<size_t> pixelOffset,
              DibTarget target, std::optional<DibMask> mask, const platform::MappedFile* file, DecodedImage& out,
              std::unique_ptr<RowProducer>* rows);

// The same, decoded whole into `out`.
bool DecodeDib(std::span<const uint8_t> dib, const DibHeader& header, std::optional<size_t> pixelOffset,
               DecodeWhat what, DibTarget target, DecodedImage& out);

}  // namespace imgcodec
