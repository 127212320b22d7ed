// A WebP photo decoded reduced for a fit or fill, through libwebp's scaling.
#include <gtest/gtest.h>

#include "component_calls.h"
#include "host_raster.h"
#include "document/image_document.h"
#include "fixtures.h"
#include "imgcodec/codec_image.h"
#include "test_support.h"

namespace {

using namespace formatstest;

// Opaque, so the photo has no alpha plane.
Rgba OpaquePattern(uint32_t width, uint32_t height) {
    Rgba picture = Pattern(width, height);
    // Alpha is the fourth byte of each pixel, so the loop starts at byte 3 and steps by 4.
    for (size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
    return picture;
}

class WebpReduced : public testing::Test {
protected:
    // Neither side divides evenly by 8, so the reduced sizes show the rounding up: 1203 / 8 =
    // 150.375 gives 151, and 802 / 8 = 100.25 gives 101.
    WebpReduced() { testsupport::WriteFile(photo_, LossyWebpFile(OpaquePattern(1203, 802))); }
    testsupport::TempDir dir_;
    std::filesystem::path photo_ = dir_ / "photo.webp";
};

TEST_F(WebpReduced, TheHintChoosesTheSmallestReductionThatReachesIt) {
    struct HintCase {
        int32_t hintWidth, hintHeight;
        int32_t width, height;
    };
    // The expected sizes are an eighth, an eighth, a quarter, a half and the whole. A hint of 100
    // x 150 is met by 151 x 101, so the sides count without regard to orientation. At 152 x 100
    // the eighth is one column short, and the quarter is taken.
    for (const HintCase c : {HintCase{150, 100, 151, 101}, {100, 150, 151, 101}, {152, 100, 301, 201},
                             {400, 300, 602, 401}, {1000, 1000, 1203, 802}}) {
        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->SetDecodeSizeHint(c.hintWidth, c.hintHeight));
        ASSERT_TRUE(codec->DecodeImage(photo_.string().c_str()));
        BITMAPINFO info{};
        ASSERT_TRUE(codec->GetBITMAPINFO(&info));
        EXPECT_EQ(info.bmiHeader.biWidth, c.width) << c.hintWidth << " x " << c.hintHeight;
        EXPECT_EQ(std::abs(info.bmiHeader.biHeight), c.height) << c.hintWidth << " x " << c.hintHeight;
        // Rows of 24-bit pixels are padded to a multiple of 4 bytes: 151 * 3 = 453 becomes 456,
        // times 101 rows is 46056.
        EXPECT_EQ(codec->GetImgBitsBufSize(), static_cast<uint32_t>(((c.width * 3 + 3) & ~3) * c.height));
    }
}

// The reduced delivery looks like the one a lossless copy of the whole decode gets.
TEST_F(WebpReduced, AFitOrFillDecodesReducedAndLooksLikeTheWholeOne) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    const auto copy = dir_ / "whole.tif";
    WriteLosslessCopy(photo_, copy);
    for (const uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
        HostRaster reduced(300, 200), whole(300, 200);
        imageio3::ImageDocument document(imageio3::Services::Default());
        ASSERT_EQ(document.Attach(photo_.string().c_str()), 1);
        ASSERT_EQ(document.Load({0, mode, &reduced.desc}), 1);
        // 1203 / 4 = 300.75 rounds up to 301, which still covers the 300 columns of the raster; an
        // eighth would give 151.
        EXPECT_EQ(document.desc().width, 301) << "decoded at a quarter";
        imageio3::ImageIO io(nullptr, imageio3::Services::Default());
        ASSERT_GT(OpenHeader(io, photo_, 0).width, 0);
        ASSERT_EQ(Read(io, mode, 0, &reduced.desc, nullptr), 1) << int{mode};
        ASSERT_GT(OpenHeader(io, copy, 0).width, 0);
        ASSERT_EQ(Read(io, mode, 0, &whole.desc, nullptr), 1) << int{mode};
        // The two pictures are reduced along different paths, so they are held to a likeness and
        // not to equal bytes.
        EXPECT_GE(Psnr(reduced, whole), 35.0) << int{mode};
    }
}

}  // namespace
