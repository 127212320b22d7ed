// Which thumbnail image of a HEIF file stands in for the picture.
#include <gtest/gtest.h>

#include "document/image_document.h"
#include "fixtures.h"
#include "imgcodec/codec_image.h"
#include "test_support.h"

namespace {

using namespace formatstest;

// The picture is 64 x 48 in each case; only the list of thumbnails changes, and its order is the
// order in the file.
struct ThumbnailCase {
    const char* name;
    std::vector<Size> thumbnails;
    Size expected;  // 0 x 0: none
};

// Width and height must each stay within the picture's: 96 x 72 fails on both, 64 x 64 on height
// alone, and 64 x 48 still passes.
TEST(HeifThumbnail, TheLargestNoLargerThanThePicture) {
    testsupport::TempDir dir;
    const ThumbnailCase cases[] = {
        {"the larger of two", {{16, 12}, {32, 24}}, {32, 24}},
        {"the larger whichever comes first", {{32, 24}, {16, 12}}, {32, 24}},
        {"one larger than the picture is passed over", {{16, 12}, {96, 72}}, {16, 12}},
        {"one as wide as the picture but taller is passed over", {{64, 64}}, {0, 0}},
        {"one of the picture's own size serves", {{64, 48}}, {64, 48}},
        {"none", {}, {0, 0}},
    };
    for (const auto& c : cases) {
        const auto path = dir / "picture.heic";
        testsupport::WriteFile(path, HeifFile({64, 48}, c.thumbnails));
        auto codec = CreateCodecImage();
        const int decoded = codec->DecodeThumbnail(path.string().c_str());
        // Compares only whether a thumbnail was decoded with whether one is expected; its size is
        // checked below.
        EXPECT_EQ(decoded != 0, c.expected.width != 0) << c.name;
        if (!decoded) continue;
        BITMAPINFO info{};
        ASSERT_TRUE(codec->GetBITMAPINFO(&info)) << c.name;
        EXPECT_EQ(info.bmiHeader.biWidth, static_cast<int32_t>(c.expected.width)) << c.name;
        // The sign of biHeight tells the row order, so only its magnitude is compared.
        EXPECT_EQ(std::abs(info.bmiHeader.biHeight), static_cast<int32_t>(c.expected.height)) << c.name;
    }
}

// A resampled load takes the thumbnail only when it reaches the target either
// way round; otherwise the whole picture.
TEST(HeifThumbnail, AResampledLoadUsesItWhenItReachesTheTarget) {
    testsupport::TempDir dir;
    const auto path = dir / "photo.heic";
    testsupport::WriteFile(path, HeifFile({96, 64}, {{48, 32}}));
    struct LoadCase {
        int32_t targetWidth, targetHeight;
        int32_t width;  // of the loaded picture
    };
    // The 48 x 32 thumbnail must cover both sides of the target, as given or turned. 32 x 48
    // turned is 48 x 32 and fits; 40 x 33 fails as given because 33 exceeds 32, and turned because
    // 40 does. One pixel too many, as in 49 x 20, brings back the 96-wide picture.
    const LoadCase cases[] = {{48, 32, 48}, {32, 48, 48}, {40, 30, 48}, {49, 20, 96}, {40, 33, 96}, {33, 40, 96}};
    for (const LoadCase c : cases) {
        imageio3::ImageDocument document(imageio3::Services::Default());
        // Only the wanted size matters here, so the target has no pixel buffer.
        imageio3::ImageDesc target{0, c.targetWidth, c.targetHeight, 0, 1, 24, nullptr};
        const imageio3::LoadOptions options{0, 1, &target};
        ASSERT_EQ(document.Attach(path.string().c_str()), 1);
        ASSERT_EQ(document.Load(options), 1);
        // The document keeps the size of the picture it loaded, not the target's, so the width
        // tells which image was used.
        EXPECT_EQ(document.desc().width, c.width) << c.targetWidth << " x " << c.targetHeight;
    }
}

}  // namespace
