// Where a TIFF's stored pixels land in the caller's rows: turned by the file's
// orientation as libtiff's RGBA reader turns them (mirrored and flipped, never
// transposed), transparent pixels white, with an alpha plane when the picture
// has alpha and the caller wants one, and through the file's profile once a
// batch of rows is complete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_image.h"
#include "icc_colour.h"

namespace imgcodec {

struct TiffOutput {
    const RowTarget& rows;
    uint32_t width;
    uint16_t orientation;
    const IccTransform& profile;  // empty without a usable one
};

class TiffRows {
public:
    TiffRows(const TiffOutput& output, bool alpha);
    // Allocates the alpha plane the caller asks for.
    bool Open();

    uint32_t width() const { return width_; }
    // Pixels x0 .. x0 + count - 1 of stored row y: blue, green, red triples and,
    // for a picture with alpha, their alpha (null otherwise); colours not
    // premultiplied. A transparent pixel is white, so that 24-bit use prints it
    // as paper.
    void Put(uint32_t y, uint32_t x0, size_t count, const uint8_t* bgr, const uint8_t* alpha);
    // Stored rows that could not be read: black, transparent.
    void Clear(uint32_t first, uint32_t count);
    // Stored rows first .. first + count - 1 hold their pixels.
    void Finish(uint32_t first, uint32_t count);

private:
    size_t RowOf(uint32_t y) const { return flipRows_ ? height_ - 1 - y : y; }

    const RowTarget& rows_;
    const IccTransform& profile_;
    uint32_t width_;
    size_t height_;
    bool alpha_;
    uint8_t* plane_ = nullptr;
    bool mirror_ = false;
    bool flipRows_ = false;
};

}  // namespace imgcodec
