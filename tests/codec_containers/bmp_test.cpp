/*
 * Builds small bitmaps byte by byte, decodes them and checks the resulting header, rows and alpha
 * plane. The helpers fill a DibSpec, MakeBmp or MakeDib turns it into bytes, and DecodeBytes gives
 * back a result that tests false when decoding failed. Pixel bytes are handed over exactly as
 * stored, so bottom-up pictures list their bottom row first, while Row, Bgr and Alpha count rows
 * from the top. Tests on malformed input start from a valid picture and change one property of it.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace containertest {
namespace {

// Pixels go in untouched, so the caller pads each uncompressed row to four bytes and puts the rows
// in stored order. A negative height marks a top-down picture.
DibSpec Spec(int32_t width, int32_t height, uint16_t bitCount, Bytes pixels) {
    DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = bitCount;
    spec.pixels = std::move(pixels);
    return spec;
}

// One 16-bit pixel per row, stored little-endian and padded to four bytes.
Bytes Rows16(std::initializer_list<uint16_t> pixels) {
    ByteWriter w;
    for (uint16_t p : pixels) w.U16(p).U16(0);
    return w.bytes;
}

// The height is the number of values and the width is 1, so the first value listed becomes the
// bottom row. Empty masks write none at all.
DibSpec Bitfields16(std::vector<uint32_t> masks, std::initializer_list<uint16_t> pixels) {
    DibSpec spec = Spec(1, static_cast<int32_t>(pixels.size()), 16, Rows16(pixels));
    spec.compression = BI_BITFIELDS;
    spec.masks = std::move(masks);
    return spec;
}

// These layouts must pass through without conversion: the masks come back as given, and 0x1234
// stays the bytes 0x34, 0x12.
TEST(BmpDecoder, KeepsTheThreeNative16BitLayoutsWithTheirMasks) {
    const std::vector<std::vector<uint32_t>> layouts{
        {0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}, {0x0F00, 0x00F0, 0x000F}};
    for (const auto& masks : layouts) {
        const auto decoded = DecodeBytes(MakeBmp(Bitfields16(masks, {0x1234})));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 16);
        EXPECT_EQ(decoded->info.bmiHeader.biCompression, BI_BITFIELDS);
        EXPECT_EQ(Masks(decoded->info), masks);
        EXPECT_EQ(decoded->Row(0)[0], 0x34);
        EXPECT_EQ(decoded->Row(0)[1], 0x12);
    }
}

// Bitfields16 sets BI_BITFIELDS, so the compression is put back to BI_RGB here. The file then
// carries no masks, yet the decoded header must list the 5-5-5 ones.
TEST(BmpDecoder, Rgb16IsDeliveredAs555BitFields) {
    DibSpec spec = Bitfields16({}, {0x7FFF});
    spec.compression = BI_RGB;
    const auto decoded = DecodeBytes(MakeBmp(spec));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 16);
    EXPECT_EQ(Masks(decoded->info), (std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F}));
}

TEST(BmpDecoder, OtherMasksAreNormalisedTo24Bits) {
    // 6-6-4 bits: every channel's full value becomes 255, half of it the rounded middle.
    const auto decoded = DecodeBytes(MakeBmp(Bitfields16({0xFC00, 0x03F0, 0x000F}, {0xFC00, 0x03FF, 0x8008})));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 24);
    // The first stored value, 0xFC00, is the bottom row, y = 2, and 0x8008 is at y = 0. There red
    // is 0x8000 >> 10 = 32, and 32 * 255 / 63 rounds to 130; blue is 8 * 255 / 15 = 136.
    EXPECT_EQ(decoded->Bgr(0, 2), (BgrPixel{0, 0, 255}));    // top row: the last stored
    EXPECT_EQ(decoded->Bgr(0, 1), (BgrPixel{255, 255, 0}));
    EXPECT_EQ(decoded->Bgr(0, 0), (BgrPixel{136, 0, 130}));  // 8/15 and 32/63 of 255
}

// Here clrUsed must equal the number of palette entries, since the stream starts right after them.
// The colours can all be zero because the run-length tests compare indexes.
DibSpec Rle8(Bytes stream, int32_t width, int32_t height) {
    DibSpec spec = Spec(width, height, 8, std::move(stream));
    spec.compression = BI_RLE8;
    spec.clrUsed = 4;
    spec.palette.assign(4, RGBQUAD{});
    return spec;
}

// Row(2) is the bottom row, where the stream starts. Pixels that the end of line, the delta or the
// end of the bitmap skip must come out as index 0.
TEST(BmpDecoder, ExpandsRle8WithRunsAbsoluteRunsDeltasAndEnd) {
    const Bytes stream{
        3, 1,              // bottom row: three of index 1
        0, 0,              // end of line
        0, 3, 2, 3, 2, 0,  // absolute run 2 3 2, padded to a word
        0, 2, 1, 1,        // delta: one right, one up (x 4, row 2)
        1, 3,              // index 3 at column 4 of the top row
        0, 1,              // end of bitmap
        5, 2,              // never read
    };
    const auto decoded = DecodeBytes(MakeBmp(Rle8(stream, 5, 3)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 8);
    EXPECT_EQ(Bytes(decoded->Row(2), decoded->Row(2) + 5), (Bytes{1, 1, 1, 0, 0}));
    EXPECT_EQ(Bytes(decoded->Row(1), decoded->Row(1) + 5), (Bytes{2, 3, 2, 0, 0}));
    EXPECT_EQ(Bytes(decoded->Row(0), decoded->Row(0) + 5), (Bytes{0, 0, 0, 0, 3}));
}

// Seven pixels of 0x12 are 1 2 1 2 1 2 1; the row is five wide, so the last two are dropped. The
// result has one index per byte, not two.
TEST(BmpDecoder, Rle4RunsAlternateNibblesAndClipAtTheRowEnd) {
    DibSpec spec = Rle8({7, 0x12, 0, 1}, 5, 1);
    spec.compression = BI_RLE4;
    spec.bitCount = 4;
    const auto decoded = DecodeBytes(MakeBmp(spec));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Bytes(decoded->Row(0), decoded->Row(0) + 5), (Bytes{1, 2, 1, 2, 1}));
}

// The absolute run promises four pixels, but a single byte, 3, follows. That byte must still land
// in the middle row, and the top row, which the stream does not reach, stays 0.
TEST(BmpDecoder, TruncatedRleKeepsWhatItHolds) {
    const auto decoded = DecodeBytes(MakeBmp(Rle8({2, 1, 0, 0, 0, 4, 3}, 2, 3)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Row(2)[0], 1);
    EXPECT_EQ(decoded->Row(1)[0], 3);
    EXPECT_EQ(decoded->Row(0)[0], 0);
}

// Both specs describe the same picture, with 4, 5, 6 on top. The height of -2 must come back as 2
// with the rows reordered, so the two bit buffers are equal.
TEST(BmpDecoder, TopDownRowsComeOutLikeBottomUpOnes) {
    const DibSpec bottomUp = Spec(1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0});  // bottom row first
    const DibSpec topDown = Spec(1, -2, 24, {4, 5, 6, 0, 1, 2, 3, 0});
    const auto a = DecodeBytes(MakeBmp(bottomUp));
    const auto b = DecodeBytes(MakeBmp(topDown));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->info.bmiHeader.biHeight, 2);
    EXPECT_EQ(a->bits, b->bits);
    EXPECT_EQ(a->Bgr(0, 0), (BgrPixel{4, 5, 6}));
}

// With a 12-byte header MakeDib writes three bytes per colour; reading four would shift the second
// colour and the pixels. The byte 0x40 is binary 01000000: index 0, then index 1.
TEST(BmpDecoder, ReadsCoreHeadersWithThreeByteColours) {
    DibSpec spec = Spec(2, 1, 1, {0x40, 0, 0, 0});
    spec.headerSize = 12;
    spec.palette = {RGBQUAD{10, 20, 30, 0}, RGBQUAD{40, 50, 60, 0}};
    const auto decoded = DecodeBytes(MakeBmp(spec));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 1);
    EXPECT_EQ(decoded->info.bmiColors[1].rgbRed, 60);
    EXPECT_EQ(decoded->info.bmiColors[0].rgbBlue, 10);
    EXPECT_EQ(decoded->Row(0)[0], 0x40);
}

// Both stored colours are white, so black at entry 200 can only come from filling the table beyond
// the two entries of the file.
TEST(BmpDecoder, IndexesBeyondTheColourTableAreBlack) {
    DibSpec spec = Spec(1, 1, 8, {200, 0, 0, 0});
    spec.clrUsed = 2;
    spec.palette = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{255, 255, 255, 0}};
    const auto decoded = DecodeBytes(MakeBmp(spec));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiColors[1].rgbRed, 255);
    EXPECT_EQ(decoded->info.bmiColors[200].rgbRed, 0);
    EXPECT_EQ(decoded->info.bmiColors[200].rgbGreen, 0);
}

// The header size decides where the masks go: above 40 they lie inside the header, at exactly 40
// they follow it.
DibSpec Pixels32(uint32_t headerSize, uint32_t compression, std::vector<uint32_t> masks, Bytes pixels) {
    DibSpec spec = Spec(2, 1, 32, std::move(pixels));
    spec.headerSize = headerSize;
    spec.compression = compression;
    spec.masks = std::move(masks);
    return spec;
}

// An alpha plane needs both an alpha mask and at least one alpha value that is not 0. Without the
// mask the fourth byte is ignored, and if every alpha is 0 the picture counts as opaque. All four
// cases are delivered as 24 bits.
TEST(BmpDecoder, ThirtyTwoBitsGiveAnAlphaPlaneOnlyForRealAlpha) {
    const Bytes halfClear{10, 20, 30, 0, 40, 50, 60, 128};
    const std::vector<uint32_t> argb{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    struct Case {
        const char* name;
        DibSpec spec;
        bool alpha;
    };
    const Case cases[] = {
        {"V5 bit fields with alpha", Pixels32(124, BI_BITFIELDS, argb, halfClear), true},
        {"alpha bit fields", Pixels32(40, 6, argb, halfClear), true},
        {"info header ignores the fourth byte", Pixels32(40, BI_RGB, {}, halfClear), false},
        {"V3 alpha mask but every alpha 0", Pixels32(56, BI_BITFIELDS, argb, {1, 2, 3, 0, 4, 5, 6, 0}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = DecodeBytes(MakeBmp(c.spec));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 24);
        ASSERT_EQ(!decoded->alpha.empty(), c.alpha);
        // Without a plane there are no alpha values to look up, so the checks below apply only to
        // the first two cases.
        if (!c.alpha) continue;
        EXPECT_EQ(decoded->Alpha(0, 0), 0);
        EXPECT_EQ(decoded->Alpha(1, 0), 128);
        EXPECT_EQ(decoded->Bgr(0, 0), (BgrPixel{255, 255, 255}));  // fully transparent: white
        EXPECT_EQ(decoded->Bgr(1, 0), (BgrPixel{40, 50, 60}));
    }
}

// 2835 is the value Header writes for both axes in headers other than the 12-byte one.
TEST(BmpDecoder, KeepsTheFilesResolution) {
    DibSpec spec = Pixels32(40, BI_RGB, {}, {1, 2, 3, 0, 4, 5, 6, 0});
    const auto decoded = DecodeBytes(MakeBmp(spec));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biXPelsPerMeter, 2835);
    EXPECT_EQ(decoded->info.bmiHeader.biYPelsPerMeter, 2835);
}

// The bytes begin with the info header, so the pixel position must follow from the header and
// colour table instead of a stored offset.
TEST(BmpDecoder, ReadsADibWithoutFileHeader) {
    DibSpec spec = Pixels32(40, BI_RGB, {}, {1, 2, 3, 0, 4, 5, 6, 0});
    const auto decoded = DecodeBytes(MakeDib(spec));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Bgr(1, 0), (BgrPixel{4, 5, 6}));
}

// Three pixels per row plus one padding byte. The tests below patch its fields by offset, so a
// changed layout would make them hit other fields.
DibSpec Valid8Bit() {
    DibSpec spec = Spec(3, 2, 8, {0, 1, 0, 0, 1, 0, 1, 0});
    spec.clrUsed = 2;
    spec.palette = {RGBQUAD{}, RGBQUAD{255, 255, 255, 0}};
    return spec;
}

// Works on its own copy, so the caller's bytes stay valid and calls can be nested. The four bytes
// from offset on must exist, as nothing checks it. 100000 is written as A0 86 01 00.
Bytes WithLe32(Bytes bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

TEST(BmpDecoder, HeadersThatLieFailCleanly) {
    const Bytes valid = MakeBmp(Valid8Bit());
    // The unpatched picture must decode, or the failures below would prove nothing about the
    // patched fields.
    ASSERT_TRUE(DecodeBytes(valid));
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Offsets count from the start of the file: 10 is the pixel offset, and the info header begins
    // at 14, with width at 18, height at 22, bit count at 28 and colours used at 46. Cutting three
    // bytes removes two real pixels of the last row besides its padding. 0xFFFFFFFD is -3 as a
    // signed width.
    const Case cases[] = {
        {"pixel offset past the end", WithLe32(valid, 10, 100000)},
        {"pixel offset inside the header", WithLe32(valid, 10, 20)},
        {"rows cut short", Bytes(valid.begin(), valid.end() - 3)},
        {"colour table past the end", WithLe32(valid, 14 + 32, 0x7FFFFFFF)},
        {"3000000 x 2000000", WithLe32(WithLe32(valid, 18, 3000000), 22, 2000000)},
        {"negative width", WithLe32(valid, 18, 0xFFFFFFFD)},
        {"unknown header size", WithLe32(valid, 14, 66)},
        {"bit count 30000", WithLe32(valid, 14 + 14, 30000)},
        {"only the file header", Bytes(valid.begin(), valid.begin() + 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeBytes(c.bytes));
        // Reading only the header must refuse the same files, including the one whose rows are cut
        // short.
        EXPECT_FALSE(DecodeHeaderOnly(c.bytes, "bmp"));
    }
}

// The stream is a valid end of bitmap, so the negative height is what must cause the refusal.
TEST(BmpDecoder, RunLengthTopDownIsRefused) {
    EXPECT_FALSE(DecodeBytes(MakeBmp(Rle8({0, 1}, 2, -2))));
}

}  // namespace
}  // namespace containertest
