#include <gtest/gtest.h>

#include "fixtures.h"

namespace containertest {
namespace {

TEST(WmfDecoder, RendersPlaceableMetafilesAt96DpiOnWhite) {
    const auto decoded = DecodeBytes(Metafile().RedSquare().Placeable(1440, 1440));  // one inch
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(decoded->width(), 96);
    EXPECT_EQ(decoded->height(), 96);
    EXPECT_EQ(decoded->info.bmiHeader.biXPelsPerMeter, 3780);
    EXPECT_TRUE(decoded->alpha.empty());
    EXPECT_EQ(decoded->Bgr(48, 48), (BgrPixel{0, 0, 255}));
    EXPECT_EQ(decoded->Bgr(2, 2), (BgrPixel{255, 255, 255}));
    EXPECT_EQ(decoded->Bgr(93, 93), (BgrPixel{255, 255, 255}));
}

TEST(WmfDecoder, CapsTheLongestSideAt4096) {
    const auto header = DecodeHeaderOnly(Metafile().RedSquare().Placeable(1440, 10), "wmf");  // 144 inches
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, 4096);
    EXPECT_EQ(header->biHeight, 4096);
}

TEST(WmfDecoder, RendersPlainMetafiles) {
    const Bytes wmf = Metafile().RedSquare().Plain();
    const auto decoded = DecodeBytes(wmf);
    ASSERT_TRUE(decoded);
    EXPECT_GT(decoded->width(), 0);
    EXPECT_EQ(decoded->width(), decoded->height());
    const auto header = DecodeHeaderOnly(wmf, "wmf");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, decoded->width());
}

TEST(WmfDecoder, BrokenRecordsFailCleanly) {
    Bytes wmf = Metafile().RedSquare().Placeable(1440, 1440);
    const size_t firstRecord = 22 + 18;
    wmf[firstRecord] = 0xFF;  // claims a record far longer than the file
    wmf[firstRecord + 1] = 0xFF;
    wmf[firstRecord + 2] = 0xFF;
    EXPECT_FALSE(DecodeBytes(wmf));
    EXPECT_FALSE(DecodeBytes(Bytes(wmf.begin(), wmf.begin() + 30)));
}

}  // namespace
}  // namespace containertest
