/*
 * Checks which directory entry the icon decoder picks and how an entry's AND mask or its own alpha
 * becomes the alpha plane. IconDib8 builds small DIBs and MakeIco wraps them with directory values
 * that need not match them, so the decoded width or depth tells which entry was taken. The last
 * tests patch offsets and header fields in the finished bytes.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace containertest {
namespace {

// An icon DIB: `size` x `size` at 8 bits, every pixel index 1 (red), its header
// height doubled and `mask` rows (one 32-bit word each, bottom row first) after.
Bytes IconDib8(int size, const std::vector<uint32_t>& mask) {
    DibSpec spec;
    spec.width = size;
    spec.height = 2 * size;
    spec.clrUsed = 2;
    spec.palette = {RGBQUAD{}, RGBQUAD{0, 0, 255, 0}};
    const size_t stride = (static_cast<size_t>(size) + 3) & ~size_t{3};
    spec.pixels.assign(stride * static_cast<size_t>(size), 1);
    ByteWriter maskBytes;
    // The high byte goes first, which puts bit 31 at the leftmost pixel: 0x40000000 masks column
    // 1. The calls count on U8 storing only the low byte of each shifted value.
    for (uint32_t row : mask) maskBytes.U8(row >> 24).U8(row >> 16).U8(row >> 8).U8(row);
    spec.pixels.insert(spec.pixels.end(), maskBytes.bytes.begin(), maskBytes.bytes.end());
    return MakeDib(spec);
}

TEST(IcoDecoder, AndMaskBecomesTheAlphaPlane) {
    // 2 x 2: the bottom-left and the top-right pixel are masked.
    const Bytes ico = MakeIco({{2, 2, 8, IconDib8(2, {0x80000000, 0x40000000})}});
    const auto decoded = DecodeBytes(ico);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(decoded->height(), 2);
    ASSERT_FALSE(decoded->alpha.empty());
    // The first mask word is the bottom row, so 0x80000000 clears (0, 1) and 0x40000000 clears (1,
    // 0). Both pixels are stored red, yet a masked one has to come out white.
    EXPECT_EQ(decoded->Alpha(0, 0), 255);
    EXPECT_EQ(decoded->Alpha(1, 0), 0);
    EXPECT_EQ(decoded->Alpha(0, 1), 0);
    EXPECT_EQ(decoded->Alpha(1, 1), 255);
    EXPECT_EQ(decoded->Bgr(0, 0), (BgrPixel{0, 0, 255}));
    EXPECT_EQ(decoded->Bgr(1, 0), (BgrPixel{255, 255, 255}));
    EXPECT_EQ(DecodeHeaderOnly(ico, "ico")->biBitCount, 24);
}

TEST(IcoDecoder, WithoutMaskedPixelsTheEntryKeepsItsDepth) {
    const Bytes ico = MakeIco({{2, 2, 8, IconDib8(2, {0, 0})}});
    const auto decoded = DecodeBytes(ico);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 8);
    EXPECT_TRUE(decoded->alpha.empty());
    EXPECT_EQ(decoded->info.bmiColors[1].rgbRed, 255);
    EXPECT_EQ(DecodeHeaderOnly(ico, "ico")->biBitCount, 8);
}

TEST(IcoDecoder, ThirtyTwoBitAlphaWinsOverTheMask) {
    DibSpec spec;
    spec.width = 1;
    spec.height = 2;
    spec.bitCount = 32;
    spec.pixels = {10, 20, 30, 200, 0x80, 0, 0, 0};  // the pixel, then a mask row that masks it
    const auto decoded = DecodeBytes(MakeIco({{1, 1, 32, MakeDib(spec)}}));
    ASSERT_TRUE(decoded);
    ASSERT_FALSE(decoded->alpha.empty());
    EXPECT_EQ(decoded->Alpha(0, 0), 200);
    EXPECT_EQ(decoded->Bgr(0, 0), (BgrPixel{10, 20, 30}));
}

TEST(IcoDecoder, PicksTheLargestThenTheDeepestEntry) {
    const Bytes small = IconDib8(2, {0, 0});
    const Bytes large = IconDib8(4, {0, 0, 0, 0});
    const Bytes png = MakePng(4, 4, Bytes(64, 200));
    // The largest entry stands in the middle, and the last one claims 32 bits for its 8-bit data,
    // so size has to win over both claimed depth and position.
    const auto largest = DecodeBytes(MakeIco({{2, 2, 8, small}, {4, 4, 8, large}, {2, 2, 32, small}}));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->width(), 4);
    EXPECT_EQ(largest->info.bmiHeader.biBitCount, 8);
    const auto deepest = DecodeBytes(MakeIco({{4, 4, 8, large}, {4, 4, 32, png}}));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(deepest->Bgr(3, 3), (BgrPixel{200, 200, 200}));
    EXPECT_EQ(deepest->Alpha(3, 3), 200);
}

TEST(IcoDecoder, SizeByteZeroMeans256) {
    // Taken literally, 0 would lose to 255. The DIBs themselves are 2 and 4 wide, so a width of 4
    // shows that the second entry was picked.
    const auto decoded = DecodeBytes(MakeIco({{255, 255, 8, IconDib8(2, {0, 0})}, {0, 0, 8, IconDib8(4, {0, 0, 0, 0})}}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 4);
}

TEST(IcoDecoder, EntriesOutsideTheFileAreSkipped) {
    Bytes ico = MakeIco({{4, 4, 8, IconDib8(2, {0, 0})}, {2, 2, 8, IconDib8(2, {0, 0})}});
    // The directory starts at byte 6 with 16 bytes an entry, the little-endian data offset in
    // bytes 12 to 15 of each. The patched entry claims 4 x 4 against 2 x 2, so it would be
    // preferred if its range were not checked.
    ico[6 + 12] = 0xFF;  // the first entry's offset now points far past the end
    ico[6 + 15] = 0x7F;
    const auto decoded = DecodeBytes(ico);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 2);
    ico[6 + 16 + 15] = 0x7F;  // and the second one's
    EXPECT_FALSE(DecodeBytes(ico));
}

TEST(IcoDecoder, RefusesWhatIsNoIcon) {
    const Bytes entry = IconDib8(2, {0, 0});
    Bytes badType = MakeIco({{2, 2, 8, entry}});
    badType[2] = 3;
    EXPECT_FALSE(DecodeBytes(badType, imgcodec::kTypeIco));
    EXPECT_FALSE(DecodeBytes(MakeIco({}), imgcodec::kTypeIco));
    Bytes hugeDib = MakeIco({{2, 2, 8, entry}});
    hugeDib[6 + 16 + 8 + 3] = 0x20;  // DIB height 536870916
    EXPECT_FALSE(DecodeBytes(hugeDib));
}

}  // namespace
}  // namespace containertest
