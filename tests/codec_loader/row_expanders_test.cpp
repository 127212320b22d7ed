/*
 * Checks how small in-memory DIBs become 24-bit pixels. A typical test builds a header with
 * Header, adds masks or colours to it, joins it to hand-written row bytes with SourceOf and passes
 * the result to ExpandRows, which returns 1 on success and 0 for a format it refuses. Source rows
 * run bottom up and the destination runs top down, so the tests with two rows expect them swapped.
 * Expected pixels are in blue, green, red order. The last test checks only the source stride that
 * the row data has to follow.
 */
#include "raster/row_expanders.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec_fixture.h"
#include "raster/image_desc.h"

namespace {

using codectest::Bgr;
using codectest::Header;
using imageio3::DibSource;
using imageio3::ExpandRows;
using imageio3::ImageDesc;
using imageio3::SourceOf;

// A 24-bit destination of its own, pre-filled with 0xEE so untouched bytes show.
struct Destination {
    Destination(int32_t width, int32_t height)
        : bytes(static_cast<size_t>(imageio3::DocumentStride(width, 3) * height), 0xEE) {
        desc.width = width;
        desc.height = height;
        desc.stride = static_cast<int32_t>(imageio3::DocumentStride(width, 3));
        desc.bitsPerPixel = 24;
        // Points into this object's own vector, so a copied Destination would still write to the
        // original's bytes, and resizing the vector would leave the pointer dangling.
        desc.bits = bytes.data();
    }
    // Row 0 is the top row of the picture. The coordinates are not checked, so they must lie
    // inside the width and height given to the constructor.
    Bgr Pixel(int32_t x, int32_t y) const {
        const uint8_t* p = bytes.data() + y * desc.stride + x * 3;
        return {p[0], p[1], p[2]};
    }
    std::vector<uint8_t> bytes;
    ImageDesc desc{};
};

// The masks are listed red first but the expected pixel is blue first, so a red-only result reads
// {0, 0, 0xF8}.
struct MaskCase {
    const char* name;
    uint32_t compression;
    uint32_t red, green, blue;
    uint16_t pixel;
    Bgr expected;
};

class SixteenBit : public testing::TestWithParam<MaskCase> {};

TEST_P(SixteenBit, ConvertsEachChannelByItsMask) {
    const MaskCase& c = GetParam();
    BITMAPINFO info = Header(1, 1, 16, c.compression);
    codectest::SetMasks(info, c.red, c.green, c.blue);
    // The pixel is stored low byte first, and two zero bytes pad the row to the four-byte boundary
    // DIB rows end on.
    const std::vector<uint8_t> rows{static_cast<uint8_t>(c.pixel), static_cast<uint8_t>(c.pixel >> 8), 0, 0};
    Destination destination(1, 1);
    ASSERT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 1);
    EXPECT_EQ(destination.Pixel(0, 0), c.expected);
}

// A channel's bits move to the top of its byte and the low bits stay zero, so five set bits give
// 0xF8, not 0xFF. In r444_mixed, 0x0A51 splits into red A, green 5 and blue 1, giving 0xA0, 0x50
// and 0x10. A mask wider than eight bits keeps its highest eight, and an empty mask gives 0. In
// rgb_ignores_masks, applying the 565 masks would give green 0x7C instead of 0xF8. Mask bits above
// the 16 of the pixel must not count, or red in the last case would be shifted down to 0.
INSTANTIATE_TEST_SUITE_P(
    Masks, SixteenBit,
    testing::Values(
        MaskCase{"r565_white", BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, 0xFFFF, {0xF8, 0xFC, 0xF8}},
        MaskCase{"r565_top_bits", BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, 0x8410, {0x80, 0x80, 0x80}},
        MaskCase{"r565_blue_only", BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, 0x001F, {0xF8, 0, 0}},
        MaskCase{"r555_white", BI_BITFIELDS, 0x7C00, 0x03E0, 0x001F, 0x7FFF, {0xF8, 0xF8, 0xF8}},
        MaskCase{"r555_green_low", BI_BITFIELDS, 0x7C00, 0x03E0, 0x001F, 0x0020, {0, 0x08, 0}},
        MaskCase{"r444_white", BI_BITFIELDS, 0x0F00, 0x00F0, 0x000F, 0x0FFF, {0xF0, 0xF0, 0xF0}},
        MaskCase{"r444_mixed", BI_BITFIELDS, 0x0F00, 0x00F0, 0x000F, 0x0A51, {0x10, 0x50, 0xA0}},
        MaskCase{"rgb_fixed_555", BI_RGB, 0, 0, 0, 0x7C1F, {0xF8, 0, 0xF8}},
        MaskCase{"rgb_ignores_masks", BI_RGB, 0xF800, 0x07E0, 0x001F, 0x03E0, {0, 0xF8, 0}},
        MaskCase{"other_664", BI_BITFIELDS, 0xFC00, 0x03F0, 0x000F, 0xFFFF, {0xF0, 0xFC, 0xFC}},
        MaskCase{"other_wide_red", BI_BITFIELDS, 0xFFC0, 0x0030, 0x000F, 0xFFC0, {0, 0, 0xFF}},
        MaskCase{"other_one_bit", BI_BITFIELDS, 0x8000, 0x0000, 0x7FFF, 0x8000, {0, 0, 0x80}},
        MaskCase{"masks_above_16_bits", BI_BITFIELDS, 0xFFFFF800, 0x000007E0, 0x0000001F, 0xF800,
                 {0, 0, 0xF8}}),
    codectest::CaseName());

TEST(SixteenBitCompression, OtherThanRgbAndBitFieldsFails) {
    for (uint32_t compression : {BI_RLE8, BI_RLE4, 4u, 6u}) {
        const BITMAPINFO info = Header(1, 1, 16, compression);
        const std::vector<uint8_t> rows(4, 0xFF);
        Destination destination(1, 1);
        EXPECT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 0) << compression;
    }
}

TEST(RowExpanders, DepthsWithoutExpanderFail) {
    // Sixteen bytes are enough for the single pixel at the deepest value tried, 48 bits, so the
    // refusal comes from the depth and not from short data.
    for (uint16_t bitCount : {0, 3, 12, 48}) {
        const BITMAPINFO info = Header(1, 1, bitCount);
        const std::vector<uint8_t> rows(16, 0);
        Destination destination(1, 1);
        EXPECT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 0) << bitCount;
    }
}

// Each row marks its pixels so a mixed-up row order or offset shows.
TEST(RowExpanders, DirectDepthsFlipRowsAndWriteOnlyPixelBytes) {
    struct Case {
        uint16_t bitCount;
        std::vector<uint8_t> bottom, top;  // one 3-pixel row each, as the DIB holds it
    };
    // The 99s are the fourth byte of 32-bit pixels, which must not reach the 24-bit destination.
    const Case cases[] = {
        {24, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {32, {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99}, {11, 12, 13, 99, 14, 15, 16, 99, 17, 18, 19, 99}},
    };
    for (const Case& c : cases) {
        const BITMAPINFO info = Header(3, 2, c.bitCount);
        const auto stride = static_cast<size_t>(imageio3::DibStride(3, c.bitCount));
        // The bottom row goes first, as in a bottom-up DIB. Three 24-bit pixels take 9 bytes, so
        // that row needs 3 bytes of padding to reach its stride of 12.
        const std::vector<uint8_t> rows = codectest::Rows(stride, {c.bottom, c.top});
        Destination destination(3, 2);
        ASSERT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 1);
        EXPECT_EQ(destination.Pixel(0, 0), (Bgr{11, 12, 13})) << c.bitCount;
        EXPECT_EQ(destination.Pixel(2, 0), (Bgr{17, 18, 19})) << c.bitCount;
        EXPECT_EQ(destination.Pixel(0, 1), (Bgr{1, 2, 3})) << c.bitCount;
        EXPECT_EQ(destination.Pixel(2, 1), (Bgr{7, 8, 9})) << c.bitCount;
        // Three pixels fill bytes 0 to 8, so byte 9 must still hold the 0xEE from the constructor.
        EXPECT_EQ(destination.bytes[9], 0xEE) << "the fill byte of a row is not a pixel byte";
    }
}

TEST(RowExpanders, TwoBitPixelsRunFromTheHighBits) {
    BITMAPINFO info = Header(4, 1, 2);
    codectest::SetColours(info, {{10, 11, 12}, {20, 21, 22}, {30, 31, 32}, {40, 41, 42}});
    // 0x1B is 00 01 10 11 in binary, so the indexes are 0, 1, 2, 3 and the blues 10, 20, 30, 40.
    // Reading from the low bits would give them in reverse.
    const std::vector<uint8_t> rows{0x1B, 0, 0, 0};
    Destination destination(4, 1);
    ASSERT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 1);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(destination.Pixel(x, 0)[0], 10 * (x + 1)) << x;
}

TEST(RowExpanders, OneBitRowsStartOnTheirOwnByte) {
    // Nine pixels put one bit into a second byte, and the seven bits after it belong to no pixel.
    BITMAPINFO info = Header(9, 2, 1);
    codectest::SetColours(info, {{0, 0, 0}, {255, 255, 255}});
    // Bottom row: pixels 0 and 8 set. Top row: only pixel 0 set; a reader that
    // carried on from bit 1 of the bottom row's second byte would see otherwise.
    const std::vector<uint8_t> rows = codectest::Rows(4, {{0x80, 0x80}, {0x80, 0x00}});
    Destination destination(9, 2);
    ASSERT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 1);
    for (int32_t x = 0; x < 9; ++x) {
        EXPECT_EQ(destination.Pixel(x, 1)[0], x == 0 || x == 8 ? 255 : 0) << "bottom row, x " << x;
        EXPECT_EQ(destination.Pixel(x, 0)[0], x == 0 ? 255 : 0) << "top row, x " << x;
    }
}

TEST(RowExpanders, FourBitPixelsTakeTheHighNibbleFirst) {
    BITMAPINFO info = Header(3, 1, 4);
    codectest::SetColours(info, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}});
    // The nibbles read 5, 3, 1, and the odd width leaves the low nibble of the second byte unused.
    const std::vector<uint8_t> rows{0x53, 0x10, 0, 0};
    Destination destination(3, 1);
    ASSERT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 1);
    EXPECT_EQ(destination.Pixel(0, 0), (Bgr{5, 5, 5}));
    EXPECT_EQ(destination.Pixel(1, 0), (Bgr{3, 3, 3}));
    EXPECT_EQ(destination.Pixel(2, 0), (Bgr{1, 1, 1}));
}

// Every index reads the BITMAPINFO's 256-entry table, also past biClrUsed, and
// never beyond the table.
TEST(RowExpanders, IndexesPastTheColoursInUseReadTheWholeTable) {
    struct Case {
        uint32_t clrUsed;
        uint8_t index;
        uint8_t expectedBlue;
    };
    // The count in use neither limits the index nor extends the table: index 5 gives 8 with only 2
    // colours declared, and a count of 1000 still finds entry 255. Index 6 expects 0 because that
    // entry is never set here.
    for (const Case& c : {Case{2, 1, 7}, Case{2, 5, 8}, Case{1, 255, 9}, Case{0, 255, 9}, Case{1000, 255, 9},
                          Case{256, 255, 9}, Case{2, 6, 0}}) {
        BITMAPINFO info = Header(1, 1, 8);
        info.bmiColors[1] = RGBQUAD{7, 7, 7, 0};
        info.bmiColors[5] = RGBQUAD{8, 8, 8, 0};
        info.bmiColors[255] = RGBQUAD{9, 9, 9, 0};
        info.bmiHeader.biClrUsed = c.clrUsed;
        const std::vector<uint8_t> rows{c.index, 0, 0, 0};
        Destination destination(1, 1);
        ASSERT_EQ(ExpandRows(SourceOf(info, rows.data()), destination.desc), 1);
        EXPECT_EQ(destination.Pixel(0, 0)[0], c.expectedBlue) << c.clrUsed << " " << int{c.index};
    }
}

TEST(RowExpanders, CoreHeaderColourTablesOfThreeBytes) {
    const uint8_t table[] = {1, 2, 3, 4, 5, 6};
    // The source is filled in by hand because the colours in a BITMAPINFO take four bytes each,
    // while these take three.
    DibSource source;
    // 0x40 is 01 followed by zeros, so the pixels use entries 0 and 1. Entry 1 must be read from
    // byte 3 of the table; a step of four bytes would start at 5 instead of 4.
    const std::vector<uint8_t> rows{0x40, 0, 0, 0};
    source.rows = rows.data();
    source.bitCount = 1;
    source.palette = imageio3::Palette{table, 3, 2};
    Destination destination(2, 1);
    ASSERT_EQ(ExpandRows(source, destination.desc), 1);
    EXPECT_EQ(destination.Pixel(0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(destination.Pixel(1, 0), (Bgr{4, 5, 6}));
}

TEST(RowExpanders, SourceRowLengths) {
    struct Case {
        int32_t bitCount;
        int64_t width, bytes;
    };
    // Row bits are rounded up to whole 32-bit units. Five 24-bit pixels are 120 bits, or 15 bytes,
    // giving 16; 33 one-bit pixels pass the first unit by one bit and take 8 bytes.
    for (const Case& c : {Case{32, 5, 20}, Case{24, 5, 16}, Case{16, 5, 12}, Case{8, 5, 8}, Case{4, 5, 4},
                          Case{4, 9, 8}, Case{2, 17, 8}, Case{1, 9, 4}, Case{1, 33, 8}})
        EXPECT_EQ(imageio3::DibStride(c.width, c.bitCount), c.bytes) << c.bitCount << " " << c.width;
}

}  // namespace
