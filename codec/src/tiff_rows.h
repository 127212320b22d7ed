// Where a TIFF's stored pixels land in the 24-bit rows: turned by the file's
// orientation as libtiff's RGBA reader turns them (mirrored and flipped, never
// transposed), with an alpha plane when the picture has alpha.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_image.h"

namespace imgcodec {

class TiffRows {
public:
    // `out` holds the header and the zeroed rows (and alpha plane) already.
    TiffRows(DecodedImage& out, uint16_t orientation);

    uint32_t width() const { return width_; }
    // Stored pixel x of stored row y, colours not premultiplied. A transparent
    // pixel is white, so that 24-bit use prints it as paper.
    void Put(uint32_t y, uint32_t x, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        const size_t row = flipRows_ ? height_ - 1 - y : y;
        const size_t column = mirror_ ? width_ - 1 - x : x;
        uint8_t* pixel = bits_ + row * stride_ + column * 3;
        const bool clear = alpha == 0 && alpha_;
        pixel[0] = clear ? 255 : blue;
        pixel[1] = clear ? 255 : green;
        pixel[2] = clear ? 255 : red;
        if (alpha_) alpha_[row * width_ + column] = alpha;
    }

private:
    uint8_t* bits_;
    uint8_t* alpha_;
    size_t stride_;
    uint32_t width_;
    uint32_t height_;
    bool mirror_ = false;
    bool flipRows_ = false;
};

}  // namespace imgcodec
