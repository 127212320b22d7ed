// Rasters the delivery tests own: a descriptor over a byte vector, and pictures
// whose every pixel tells where it came from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "imgcodec/codec_image.h"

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

// Writes a smooth width x height picture through the codec, in the format of the
// path's extension.
inline void WriteSmoothPicture(const std::filesystem::path& path, int32_t width, int32_t height) {
    BITMAPINFO info{};
    auto& h = info.bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> bits(stride * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = bits.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>((x + y) * 127 / (width + height));
        }
    ASSERT_TRUE(CreateCodecImage()->EncodeImage(path.string().c_str(), &info, bits.data())) << path;
}

}  // namespace deliverytest
