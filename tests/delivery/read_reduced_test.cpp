// Fit and fill of real JPEG files through the real codec: the picture reaches the
// resampler reduced, never smaller than what the resampler makes of it, and the
// delivery looks like the one made from the whole picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "component/image_io.h"
#include "protocol/sibling_slots.h"
#include "raster/fit_geometry.h"
#include "double_module.h"
#include "rasters.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;

// Writes a smooth width x height picture through the codec, in the format of the
// path's extension.
void WritePicture(const std::filesystem::path& path, int32_t width, int32_t height) {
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
    ASSERT_TRUE(CreateCodecImage()->EncodeImage(path.c_str(), &info, bits.data())) << path;
}

class ReducedDelivery : public testing::Test {
protected:
    int32_t OpenAndRead(const std::filesystem::path& path, uint8_t deliveryMode, ImageDesc& host) {
        OpenRequest open{};
        open.size = sizeof open;
        ImageDesc header{};
        if (!io_.Open(path.c_str(), &open, 1, &header)) return 0;
        ReadRequest read{};
        read.size = sizeof read;
        read.deliveryMode = deliveryMode;
        return CallSlot<ReadFn>(&io_, kSlotRead, &read, int32_t{1}, &host, static_cast<void*>(nullptr), int32_t{0});
    }

    testsupport::TempDir folder_;
    ImageIO io_{nullptr, Services::Default()};
};

class WithTheResamplerDouble : public ReducedDelivery {
protected:
    testsupport::ScopedSearchPath search_{testsupport::DoublesDir()};
    testsupport::DoubleModule resampler_{siblings::resample::kFile};
};

TEST_F(WithTheResamplerDouble, TheResamplerOnlyShrinksTheReducedPicture) {
    struct Case {
        const char* name;
        int32_t width, height;  // the JPEG
        uint8_t mode;
        int32_t hostWidth, hostHeight;
        int32_t sourceWidth, sourceHeight;  // what reaches the resampler
    };
    const Case cases[] = {
        {"fit at an eighth", 1203, 802, 1, 150, 100, 151, 101},
        {"fill turned at an eighth", 1203, 802, 2, 100, 150, 151, 101},
        {"fill past the target at a half", 1203, 802, 5, 300, 300, 602, 401},
        {"portrait fit turned at an eighth", 802, 1203, 4, 150, 100, 101, 151},
        {"fit at a quarter", 1203, 802, 1, 160, 240, 301, 201},
        {"fit larger than an eighth", 1203, 802, 4, 1000, 1000, 1203, 802},
    };
    for (const Case& c : cases) {
        const auto path = folder_ / (std::string(c.name) + ".jpg");
        WritePicture(path, c.width, c.height);
        Raster host(c.hostWidth, c.hostHeight, (c.hostWidth * 3 + 1) & ~1, 24, 0);
        resampler_.ClearCalls();
        ASSERT_EQ(OpenAndRead(path, c.mode, host.desc), 1) << c.name;
        const auto calls = resampler_.CallsOf(siblings::resample::kResample);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        const int64_t* seen = calls[0].observed;  // source width, height, intermediate width, height
        EXPECT_EQ(seen[0], c.sourceWidth) << c.name;
        EXPECT_EQ(seen[1], c.sourceHeight) << c.name;
        EXPECT_LE(seen[2], seen[0]) << c.name;
        EXPECT_LE(seen[3], seen[1]) << c.name;
        const FitMode mode = c.mode == 1 || c.mode == 4 ? FitMode::Fit : FitMode::Fill;
        const FitCandidate whole = FitGeometry(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height),
                                               static_cast<uint32_t>(c.hostWidth),
                                               static_cast<uint32_t>(c.hostHeight), mode);
        EXPECT_GE(static_cast<uint64_t>(seen[0]), whole.width) << c.name;
        EXPECT_GE(static_cast<uint64_t>(seen[1]), whole.height) << c.name;
    }
}

// The width a document decodes `path` at for a resampled delivery of `mode` into `host`.
int32_t DecodedWidth(const std::filesystem::path& path, uint8_t mode, const ImageDesc& host) {
    ImageDocument document(Services::Default());
    if (!document.Attach(path.c_str()) || !document.Load(LoadOptions{0, mode, &host})) return 0;
    return document.desc().width;
}

double Psnr(const Raster& a, const Raster& b) {
    double squares = 0;
    for (int32_t y = 0; y < a.desc.height; ++y)
        for (int32_t x = 0; x < a.desc.width * 3; ++x) {
            const double d = a.bytes[static_cast<size_t>(y * a.desc.stride + x)] -
                             b.bytes[static_cast<size_t>(y * b.desc.stride + x)];
            squares += d * d;
        }
    const double mse = squares / (3.0 * a.desc.width * a.desc.height);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class WithTheRealResampler : public ReducedDelivery {
protected:
    testsupport::ScopedSearchPath search_{testsupport::LibDir()};
};

// The whole decode comes from a TIFF copy of the JPEG's pixels, which is never
// reduced.
TEST_F(WithTheRealResampler, ReducedDeliveryLooksLikeTheWholeOne) {
    const auto jpeg = testsupport::CorpusDir() / "jpeg/bench/canon_hdr_YES.jpg";
    const auto tiff = folder_ / "whole.tif";
    {
        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->DecodeImage(jpeg.c_str()));
        BITMAPINFO info{};
        ASSERT_TRUE(codec->GetBITMAPINFO(&info));
        std::vector<uint8_t> bits(codec->GetImgBitsBufSize());
        ASSERT_TRUE(codec->SetTopDownBottomUp(1) && codec->GetImgBitsBuffer(bits.data()));
        ASSERT_TRUE(codec->EncodeImage(tiff.c_str(), &info, bits.data()));
    }
    for (const uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
        Raster reduced(300, 400, 900, 24, 0);
        Raster whole(300, 400, 900, 24, 0);
        ASSERT_EQ(OpenAndRead(jpeg, mode, reduced.desc), 1);
        EXPECT_EQ(DecodedWidth(jpeg, mode, reduced.desc), 512) << "decoded at a quarter";
        ASSERT_EQ(OpenAndRead(tiff, mode, whole.desc), 1);
        EXPECT_EQ(DecodedWidth(tiff, mode, whole.desc), 2048);
        EXPECT_GE(Psnr(reduced, whole), 38.0) << int{mode};
    }
}

}  // namespace
