// Rasters the delivery tests own: a descriptor over a byte vector, and pictures
// whose every pixel tells where it came from.
#pragma once

#include <cstdint>
#include <vector>

#include "imageio3/imageio3.h"

namespace deliverytest {

struct Raster {
    std::vector<uint8_t> bytes;
    imageio3::ImageDesc desc{};

    Raster(int32_t width, int32_t height, int32_t stride, int16_t bitsPerPixel, uint8_t fill)
        : bytes(static_cast<size_t>(stride) * static_cast<size_t>(height), fill) {
        desc = {0, width, height, stride, 1, bitsPerPixel, bytes.empty() ? nullptr : bytes.data()};
    }
    uint8_t* at(int64_t x, int64_t y, int64_t bytesPerPixel = 3) {
        return bytes.data() + y * desc.stride + x * bytesPerPixel;
    }
};

// Blue and green carry the low bytes of x and y, red their high nibbles plus one,
// so no pixel of a picture below 3840 x 3840 is black or white.
struct Colour {
    uint8_t b, g, r;
    bool operator==(const Colour&) const = default;
};
inline Colour CoordinateColour(int64_t x, int64_t y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>((x >> 8) + 16 * (y >> 8) + 1)};
}

// A 24-bit picture in document layout painted with CoordinateColour.
inline Raster CoordinatePicture(int32_t width, int32_t height) {
    Raster picture(width, height, (width * 3 + 1) & ~1, 24, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const Colour c = CoordinateColour(x, y);
            uint8_t* p = picture.at(x, y);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return picture;
}

}  // namespace deliverytest
