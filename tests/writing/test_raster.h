// A 24-bit document-layout raster owned by a test, filled with a pattern that
// differs in every byte of a row and from row to row.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "imageio3/imageio3.h"
#include "imageio3/dib_types.h"

inline bool operator==(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

namespace writingtest {

inline uint8_t Pattern(uint8_t seed, int64_t row, int64_t byte) {
    return static_cast<uint8_t>(seed + row * 29 + byte * 7);
}

struct TestRaster {
    TestRaster(int32_t width, int32_t height, int32_t stride = 0, uint8_t seed = 1)
        : bytes(static_cast<size_t>(stride ? stride : ((width * 3 + 1) & ~1)) * static_cast<size_t>(height)) {
        desc.width = width;
        desc.height = height;
        desc.stride = stride ? stride : ((width * 3 + 1) & ~1);
        desc.planes = 1;
        desc.bitsPerPixel = 24;
        for (int64_t row = 0; row < height; ++row)
            for (int64_t byte = 0; byte < desc.stride; ++byte) at(row, byte) = Pattern(seed, row, byte);
        desc.bits = bytes.data();
    }
    uint8_t& at(int64_t row, int64_t byte) { return bytes[static_cast<size_t>(row * desc.stride + byte)]; }
    uint8_t at(int64_t row, int64_t byte) const { return bytes[static_cast<size_t>(row * desc.stride + byte)]; }

    std::vector<uint8_t> bytes;
    imageio3::ImageDesc desc{};
};

// The header of an uncompressed 24-bit bottom-up DIB.
inline BITMAPINFOHEADER Header24(int32_t width, int32_t height, uint32_t sizeImage, int32_t xPelsPerMetre = 0,
                                 int32_t yPelsPerMetre = 0) {
    return {40, width, height, 1, 24, BI_RGB, sizeImage, xPelsPerMetre, yPelsPerMetre, 0, 0};
}

}  // namespace writingtest
