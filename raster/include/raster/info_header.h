// The 40-byte header of uncompressed DIB rows as every writer here fills it, and
// the headers of a BMP file in front of such rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio3/dib_types.h"

namespace imageio3 {

struct PelsPerMetre {
    int32_t x = 0;
    int32_t y = 0;
};

// biSize 40, planes 1, BI_RGB, rows of `imageSize` bytes in all; no colour count.
BITMAPINFOHEADER InfoHeader(int32_t width, int32_t height, uint16_t bitCount, uint32_t imageSize,
                            PelsPerMetre resolution = {});

// The file header and the info header of a BMP file, the rows right after them.
inline constexpr size_t kBmpHeadersBytes = 14 + sizeof(BITMAPINFOHEADER);

// Writes both headers, little-endian, into the first kBmpHeadersBytes of `file`;
// the file's size is the headers and info.biSizeImage.
void WriteBmpHeaders(uint8_t* file, const BITMAPINFOHEADER& info);

}  // namespace imageio3
