// A host's 24-bit raster, how alike two of them are, and a lossless copy of a
// picture's whole decode to deliver for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "imageio3/imageio3.h"
#include "imgcodec/codec_image.h"

namespace formatstest {

struct HostRaster {
    std::vector<uint8_t> bytes;
    imageio3::ImageDesc desc{};
    HostRaster(int32_t width, int32_t height) : bytes(static_cast<size_t>(width) * 3 * static_cast<size_t>(height)) {
        desc = {0, width, height, width * 3, 1, 24, bytes.data()};
    }
};

// 99 for equal rasters.
inline double Psnr(const HostRaster& a, const HostRaster& b) {
    double squares = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        const double d = static_cast<double>(a.bytes[i]) - b.bytes[i];
        squares += d * d;
    }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.bytes.size()) / squares);
}

// The whole decode of `from` as a TIFF file, which is never decoded reduced.
inline void WriteLosslessCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto codec = CreateCodecImage();
    ASSERT_TRUE(codec->DecodeImage(from.string().c_str()));
    BITMAPINFO info{};
    ASSERT_TRUE(codec->GetBITMAPINFO(&info));
    std::vector<uint8_t> bits(codec->GetImgBitsBufSize());
    ASSERT_TRUE(codec->SetTopDownBottomUp(1) && codec->GetImgBitsBuffer(bits.data()));
    ASSERT_TRUE(codec->EncodeImage(to.string().c_str(), &info, bits.data()));
}

}  // namespace formatstest
