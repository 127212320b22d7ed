// The saves through the real codec: a fixture with a folder of its own, a save
// request, and a picture a JPEG save is made for.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/services.h"
#include "test_raster.h"
#include "test_support.h"

namespace writingtest {

inline imageio3::SaveRequest Request(uint8_t quality = 90) {
    imageio3::SaveRequest request{};
    request.xResolutionNumerator = 300;
    request.xResolutionDenominator = 1;
    request.yResolutionNumerator = 300;
    request.yResolutionDenominator = 1;
    request.quality = quality;
    return request;
}

// A smooth picture, so that a JPEG save is measured on content it is made for.
inline TestRaster Gradient(int32_t width, int32_t height) {
    TestRaster raster(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            raster.at(y, x * 3 + 0) = static_cast<uint8_t>(x * 255 / width);
            raster.at(y, x * 3 + 1) = static_cast<uint8_t>(y * 255 / height);
            raster.at(y, x * 3 + 2) = static_cast<uint8_t>(128 + 100 * std::sin((x + y) / 9.0));
        }
    return raster;
}

class RealCodecSave : public testing::Test {
protected:
    std::vector<std::string> Files() const { return testsupport::Listing(dir_.path()); }

    testsupport::TempDir dir_;
    imageio3::Services services_ = imageio3::Services::Default();
};

}  // namespace writingtest
