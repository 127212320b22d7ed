// The raster layout rules: both strides, the byte count limit, the row copy.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "raster/image_desc.h"

namespace {

using namespace imageio3;

// Pins down the arithmetic that raster code relies on: how long a row is, how many bytes a raster
// takes, and how rows move between two layouts. Strides come first, since the byte count and the
// row copy both take them as input. The expected values are plain numbers, and the tests need no
// files or documents.
TEST(Stride, DocumentRowsAreEvenAndDibRowsAMultipleOfFour) {
    const struct {
        int64_t width, bitsPerPixel, document, dib;
    } cases[] = {
        {165, 24, 496, 496}, {214, 24, 642, 644}, {120, 24, 360, 360}, {32, 24, 96, 96},
        {1, 24, 4, 4},       {0, 24, 0, 0},       {3, 32, 12, 12},     {5, 8, 6, 8},
        {9, 1, 10, 4},       {7, 16, 14, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bitsPerPixel);
        // Document rows round the depth up to whole bytes per pixel, while DIB rows pack the bits.
        // Nine pixels of 1 bit take 9 bytes, made even as 10, against 2 packed bytes, padded to 4.
        EXPECT_EQ(DocumentStride(c.width, (c.bitsPerPixel + 7) / 8), c.document);
        EXPECT_EQ(DibStride(c.width, c.bitsPerPixel), c.dib);
    }
}

TEST(RasterBytes, RefusesWhatTheThirtyTwoBitFieldsCannotHold) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(RasterBytes(496, 110), 496 * 110);
    // An empty raster is valid and gives 0, which is why refusal needs the separate value -1.
    EXPECT_EQ(RasterBytes(0, 65535), 0);
    EXPECT_EQ(RasterBytes(kMax, 1), kMax);
    EXPECT_EQ(RasterBytes(kMax, 2), -1);
    EXPECT_EQ(RasterBytes(196606, 65535), -1);  // 65535 x 65535 at 24 bits
    EXPECT_EQ(RasterBytes(-2, 3), -1);
    EXPECT_EQ(RasterBytes(2, -3), -1);
}

TEST(CopyRows, FlipsRowOrderAndLeavesAlignmentBytesAlone) {
    // Three bottom-up DIB rows of two pixels (stride 8) into top-down rows of stride 6.
    std::vector<uint8_t> dib(24);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> document(3 * 7, 0xEE);  // stride 7: one byte the copy must not touch
    // Copies 6 bytes for each of 3 rows and steps by each side's own stride, so target row 0
    // starts with source byte 16.
    CopyRows(dib.data(), 8, document.data(), 7, 6, 3, RowOrder::Flip);
    for (int row = 0; row < 3; ++row) {
        for (int b = 0; b < 6; ++b) EXPECT_EQ(document[row * 7 + b], dib[(2 - row) * 8 + b]);
        EXPECT_EQ(document[row * 7 + 6], 0xEE);
    }
    std::vector<uint8_t> same(24, 0);
    CopyRows(dib.data(), 8, same.data(), 8, 6, 3, RowOrder::Same);
    EXPECT_EQ(same[8], 8);
    // Byte 14 is alignment in row 1. The source holds 14 there, so a copy of the full stride would
    // show.
    EXPECT_EQ(same[14], 0);
}

TEST(SetDefaults24, FillsReservedPlanesAndDepthOnly) {
    ImageDesc desc{};
    desc.reserved = 9;
    // Set beforehand to show that the width is left as it was.
    desc.width = 5;
    SetDefaults24(desc);
    EXPECT_EQ(desc.reserved, 0);
    EXPECT_EQ(desc.planes, 1);
    EXPECT_EQ(desc.bitsPerPixel, 24);
    EXPECT_EQ(desc.width, 5);
}

}  // namespace
