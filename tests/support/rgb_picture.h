// Decoded DIB rows turned into 8-bit RGBA, for comparison with reference images.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "codec_output.h"
#include "png_io.h"

namespace testsupport {

struct RgbPicture {
    PngImage image;                         // 4 channels, top row first; alpha 255 without an alpha plane
    std::array<int, 3> precision{8, 8, 8};  // significant high bits of R, G, B (16-bit pixels hold fewer)
};

// The 32-bit word bmiColors[i] holds, as the bit-field masks of a 16- or 32-bit DIB.
uint32_t BitFieldMask(const BITMAPINFO& info, int i);

// Rows of 1, 2, 4 or 8 bits through the colour table, 16 bits as 5-5-5 or by the bit
// fields in bmiColors, 24 or 32 bits as BGR; rows of whole 32-bit words and the
// alpha plane (if any) in the same row order. Nothing for another depth or for
// fewer bytes than the header implies.
std::optional<RgbPicture> ToRgb(const BITMAPINFO& info, std::span<const uint8_t> bits,
                                std::span<const uint8_t> alpha, RowOrder order);
std::optional<RgbPicture> ToRgb(const CodecOutput& output);

}  // namespace testsupport
