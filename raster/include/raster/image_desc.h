// Layer: raster rules, above protocol: descriptors and strides, row expanders and
// packed rows, DIB headers, fit geometry, shared by the codec and the module.
// May use the contract only.
//
// Raster layout rules: the document layout (top row first, even stride:
// DocumentStride of the public header) and the DIB layout (bottom row first,
// stride a multiple of four).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio3/imageio3.h"

namespace imageio3 {

// reserved 0, planes 1, 24 bits per pixel.
void SetDefaults24(ImageDesc& desc);

// ((width x bitsPerPixel + 31) / 32) x 4.
constexpr int64_t DibStride(int64_t width, int64_t bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// The bytes the pixels of one row take, without the row's alignment bytes.
constexpr int64_t RowPixelBytes(int64_t width, int64_t bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

// stride x height as a byte count when both are non-negative and the product fits
// the 32-bit fields of the descriptor; -1 otherwise.
int64_t RasterBytes(int64_t stride, int64_t height);

// stride x height, or -1 when no raster can be built on the layout: an empty or
// negative size, rows too short for width 24-bit pixels, or more bytes than the
// descriptor's 32-bit fields hold.
int64_t LayoutBytes(int64_t width, int64_t height, int64_t stride);

// As LayoutBytes for a layout a sibling reports, which may be empty: a side of 0
// is a picture of no pixels, and only a negative side is refused.
int64_t ReportedLayoutBytes(int64_t width, int64_t height, int64_t stride);

// reserved, width, height, stride, planes, bitsPerPixel.
void CopyLayout(ImageDesc& to, const ImageDesc& from);

enum class RowOrder { Same, Flip };

// Copies `height` rows of `rowBytes` pixel bytes between layouts; with Flip the
// destination rows run from the bottom up while the source runs forward. Only
// pixel bytes move, never the rows' trailing alignment bytes.
void CopyRows(const uint8_t* source, int64_t sourceStride, uint8_t* destination,
              int64_t destinationStride, int64_t rowBytes, int64_t height, RowOrder order);

}  // namespace imageio3
