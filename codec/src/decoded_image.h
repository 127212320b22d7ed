// What every decoder produces: a DIB header (with colour table or masks) and the
// pixel rows, top row first, each row padded to a multiple of four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imageio3/dib_types.h"
#include "raster/image_desc.h"

namespace imgcodec {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Zero-filled block from calloc: large blocks come straight from fresh pages.
class PixelBuffer {
public:
    PixelBuffer() = default;
    static PixelBuffer Allocate(size_t size);  // empty buffer on failure or size 0
    uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    std::unique_ptr<uint8_t, FreeDeleter> data_;
    size_t size_ = 0;
};

struct Input {
    const uint8_t* data = nullptr;
    size_t size = 0;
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

// Largest picture any decoder accepts: DIB stride x height must fit an int32.
// Returns the byte count of the rows, or 0 when the picture is refused.
size_t CheckedDibSize(int64_t width, int64_t height, int bitCount);
using imageio3::DibStride;

}  // namespace imgcodec
