/*
 * Checks how the GIF decoder places a frame on its screen and which streams it refuses. A test
 * builds its stream with MakeGif, in some cases cuts or patches the bytes, then decodes it from
 * memory. Opaque pictures are compared by stored index, transparent ones by colour and alpha.
 * Where the header is also read on its own, it has to agree with the full decode on the depth or
 * on the refusal.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace containertest {
namespace {

// Entries are red, green, blue, while BgrPixel holds blue first, so index 1 is expected back as
// {0, 0, 255}.
const std::vector<GifColorType> kFourColours{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr int kGreen = 2;

std::vector<GifColorType> Greys(int count) {
    std::vector<GifColorType> colours;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<GifByteType>(i);
        colours.push_back({v, v, v});
    }
    return colours;
}

TEST(GifDecoder, TransparencyGives24BitsWithAlphaAndWhiteWhereTransparent) {
    // The frame covers columns 1 and 2 of four. Its first row is red then transparent, its second
    // transparent then red. Uncovered and transparent pixels must both come out white with alpha
    // 0, not in the green background.
    const GifFrame frame{1, 0, 2, 2, false, 3, {1, 3, 3, 1}};
    const Bytes gif = MakeGif(4, 2, kFourColours, kGreen, frame);
    const auto decoded = DecodeBytes(gif);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(DecodeHeaderOnly(gif, "gif")->biBitCount, 24);
    ASSERT_FALSE(decoded->alpha.empty());
    const BgrPixel white{255, 255, 255};
    const BgrPixel red{0, 0, 255};
    EXPECT_EQ(decoded->Bgr(0, 0), white);  // outside the frame
    EXPECT_EQ(decoded->Alpha(0, 0), 0);
    EXPECT_EQ(decoded->Bgr(1, 0), red);
    EXPECT_EQ(decoded->Alpha(1, 0), 255);
    EXPECT_EQ(decoded->Bgr(2, 0), white);  // the transparent index
    EXPECT_EQ(decoded->Alpha(2, 0), 0);
    EXPECT_EQ(decoded->Bgr(2, 1), red);
}

TEST(GifDecoder, OpaqueFrameStaysIndexedWithTheBackgroundAround) {
    const GifFrame frame{1, 0, 2, 1, false, NO_TRANSPARENT_COLOR, {1, 3}};
    const Bytes gif = MakeGif(4, 2, kFourColours, kGreen, frame);
    const auto decoded = DecodeBytes(gif);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 8);
    EXPECT_EQ(DecodeHeaderOnly(gif, "gif")->biBitCount, 8);
    EXPECT_TRUE(decoded->alpha.empty());
    EXPECT_EQ(Bytes(decoded->Row(0), decoded->Row(0) + 4), (Bytes{kGreen, 1, 3, kGreen}));
    EXPECT_EQ(Bytes(decoded->Row(1), decoded->Row(1) + 4), (Bytes(4, kGreen)));
    EXPECT_EQ(decoded->info.bmiColors[3].rgbBlue, 255);
    EXPECT_EQ(decoded->info.bmiColors[200].rgbBlue, 0);
}

TEST(GifDecoder, InterlacedRowsComeOutInOrder) {
    // Ten rows give each interlace pass at least one row: the stream holds them as 0, 8, 4, 2, 6,
    // 1, 3, 5, 7, 9. Each pixel's index is its row number, so a misplaced row shows.
    GifFrame frame{0, 0, 1, 10, true, NO_TRANSPARENT_COLOR, {}};
    for (int y = 0; y < 10; ++y) frame.indexes.push_back(static_cast<uint8_t>(y));
    const auto decoded = DecodeBytes(MakeGif(1, 10, Greys(16), 0, frame));
    ASSERT_TRUE(decoded);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(decoded->Row(y)[0], y);
}

TEST(GifDecoder, ScreenGrowsToHoldTheFirstFrame) {
    const GifFrame frame{1, 0, 3, 1, false, NO_TRANSPARENT_COLOR, {1, 1, 1}};
    const auto decoded = DecodeBytes(MakeGif(2, 2, kFourColours, kGreen, frame));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 4);
    EXPECT_EQ(decoded->height(), 2);
    EXPECT_EQ(decoded->Row(0)[3], 1);
}

TEST(GifDecoder, TruncatedFrameKeepsTheRowsItHolds) {
    GifFrame frame{0, 0, 64, 64, false, NO_TRANSPARENT_COLOR, {}};
    // The remainder stays below 251, so the background index 255 does not occur in the frame. A
    // last row full of 255 can only be one that the cut stream did not reach.
    for (int i = 0; i < 64 * 64; ++i) frame.indexes.push_back(static_cast<uint8_t>((i * 7919) % 251));
    const Bytes whole = MakeGif(64, 64, Greys(256), 255, frame);
    const auto decoded = DecodeBytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Bytes(decoded->Row(0), decoded->Row(0) + 64), Bytes(frame.indexes.begin(), frame.indexes.begin() + 64));
    EXPECT_EQ(Bytes(decoded->Row(63), decoded->Row(63) + 64), Bytes(64, 255));
}

TEST(GifDecoder, NoPictureNoDecode) {
    const Bytes frameless = [] {
        Bytes gif = MakeGif(2, 2, kFourColours, 0, {0, 0, 1, 1, false, NO_TRANSPARENT_COLOR, {0}});
        const size_t descriptor = 13 + 3 * 4;  // header, screen, colour map
        gif.resize(descriptor);
        gif.push_back(';');
        return gif;
    }();
    EXPECT_FALSE(DecodeBytes(frameless));
    EXPECT_FALSE(DecodeBytes(MakeGif(2, 2, kFourColours, 0, {0, 0, 0, 0, false, NO_TRANSPARENT_COLOR, {}})));
    const Bytes whole = MakeGif(2, 2, kFourColours, 0, {0, 0, 1, 1, false, NO_TRANSPARENT_COLOR, {0}});
    EXPECT_FALSE(DecodeBytes(Bytes(whole.begin(), whole.begin() + 6)));
}

// `gif` (one frame, no extension before it) with the screen and the frame
// claiming other sizes.
Bytes Claiming(Bytes gif, size_t colours, uint16_t screenSide, uint16_t frameSide) {
    const auto put = [&gif](size_t at, uint16_t side) {
        for (size_t i = at; i < at + 4; i += 2) {
            gif[i] = static_cast<uint8_t>(side);
            gif[i + 1] = static_cast<uint8_t>(side >> 8);
        }
    };
    put(6, screenSide);
    const size_t descriptor = 13 + 3 * colours;
    // The width follows the ',' and two 16-bit offsets, hence 5. With four colours the descriptor
    // is at 25 and the width at 30.
    if (gif[descriptor] == ',') put(descriptor + 5, frameSide);
    return gif;
}

// Each LZW code takes at least a few bits and paints at most 4096 pixels: a
// picture larger than that allows is refused before anything is allocated.
TEST(GifDecoder, APictureItsCodesCannotPaintIsRefusedAtTheHeader) {
    const Bytes gif = MakeGif(2, 2, kFourColours, 0, {0, 0, 2, 2, false, NO_TRANSPARENT_COLOR, {1, 2, 3, 1}});
    // The second case leaves the frame at its true 2 x 2, so the screen's 400 million pixels alone
    // have to cause the refusal.
    const struct {
        const char* name;
        Bytes gif;
    } cases[] = {
        {"frame and screen", Claiming(gif, kFourColours.size(), 20000, 20000)},
        {"screen around a small frame", Claiming(gif, kFourColours.size(), 20000, 2)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(DecodeHeaderOnly(c.gif, "gif")) << c.name;
        EXPECT_FALSE(DecodeBytes(c.gif)) << c.name;
    }
}

TEST(GifDecoder, AFrameOfOneColourDecodesWhateverItsSize) {
    const GifFrame frame{0, 0, 512, 512, false, NO_TRANSPARENT_COLOR, Bytes(512 * 512, 3)};
    const Bytes gif = MakeGif(512, 512, kFourColours, 0, frame);
    // In a run of one colour each LZW code can be a pixel longer than the one before, so about 724
    // codes cover all 262144 pixels. The bound that refuses impossible sizes must still let such a
    // dense stream through.
    ASSERT_LT(gif.size(), 512u * 512 / 100) << "the fixture must be coded densely";
    const auto decoded = DecodeBytes(gif);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->height(), 512);
    EXPECT_EQ(decoded->Row(511)[511], 3);
}

}  // namespace
}  // namespace containertest
