// What every decoder produces: a DIB header (with colour table or masks) and the
// pixel rows, top row first, each row padded to a multiple of four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imageio3/dib_types.h"
#include "raster/image_desc.h"

namespace platform {
class MappedFile;
}

namespace imgcodec {

// Frees a pixel buffer and takes it off the codec's tally.
struct TalliedFree {
    size_t size = 0;
    void operator()(uint8_t* p) const;
};

// Zero-filled block from calloc: large blocks come straight from fresh pages.
class PixelBuffer {
public:
    PixelBuffer() = default;
    static PixelBuffer Allocate(size_t size);  // empty buffer on failure or size 0
    uint8_t* data() const { return data_.get(); }
    size_t size() const { return data_ ? data_.get_deleter().size : 0; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    std::unique_ptr<uint8_t, TalliedFree> data_;
};

struct Input {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The file whose mapping the bytes are, if they are one: a decoder that reads
    // them once from the start may give back the pages it has gone past.
    const platform::MappedFile* file = nullptr;
};

enum class DecodeWhat { Header, Image };

// The least a reduced decode must still deliver, whichever way the picture is
// turned: its larger side at least `larger`, its smaller side at least `smaller`.
struct MinimumSize {
    uint32_t larger = 0;
    uint32_t smaller = 0;
};

struct DecodedImage {
    // biHeight is positive; the rows in `bits` still run top row first.
    BITMAPINFO info{};
    PixelBuffer bits;   // DibStride(width, bitCount) x height bytes, top row first
    PixelBuffer alpha;  // width x height bytes, top row first, or empty
};

// Rows a decoder writes straight into a caller's buffer: row y (0 the top) at
// Row(y), the bottom row first in memory when bottomUp.
struct RowTarget {
    uint8_t* bits = nullptr;
    size_t stride = 0;
    size_t height = 0;
    bool bottomUp = false;
    // Where a picture with alpha leaves its plane, width bytes a row in the
    // order of the rows; null when the caller reads none.
    PixelBuffer* alpha = nullptr;
    size_t Index(size_t y) const { return bottomUp ? height - 1 - y : y; }
    uint8_t* Row(size_t y) const { return bits + Index(y) * stride; }
};

// Pixels a decoder writes when they are fetched, straight into the caller's rows.
class RowProducer {
public:
    virtual ~RowProducer() = default;
    // Once: every row of the picture into `rows`.
    virtual bool Produce(const RowTarget& rows) = 0;
};

// Largest picture any decoder accepts: DIB stride x height must fit an int32.
// Returns the byte count of the rows, or 0 when the picture is refused.
size_t CheckedDibSize(int64_t width, int64_t height, int bitCount);
using imageio3::DibStride;

}  // namespace imgcodec
