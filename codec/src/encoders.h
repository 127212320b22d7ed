// Encoders from 24-bit rows: a DIB (bottom row first) or, for in-memory encodes,
// a raster as a host holds it (top row first).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imageio3/dib_types.h"

namespace imgcodec {

struct EncodeSource {
    const BITMAPINFO* header;  // 24 bits, width positive, height not 0
    const uint8_t* bits;
    size_t stride;             // bytes from one row to the next
    bool topDown = false;      // the first row in memory is the top of the picture

    uint32_t width() const { return static_cast<uint32_t>(header->bmiHeader.biWidth); }
    uint32_t height() const {
        const int32_t h = header->bmiHeader.biHeight;
        return h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
    }
    // Row y counted from the top of the picture.
    const uint8_t* RowFromTop(uint32_t y) const {
        return bits + (topDown ? size_t{y} : size_t{height()} - 1 - y) * stride;
    }
};

// What the JPEG encoder takes; the lossless encoders take none of it.
struct EncodeSettings {
    uint8_t quality = 75;  // libjpeg's scale; 0 is taken as 1, above 100 as 100
    std::optional<std::array<uint16_t, 10>> makerValues;  // written as the MakerNote when set
};

bool EncodeJpeg(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);
bool EncodeBmp(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);
bool EncodeTiff(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);

}  // namespace imgcodec
