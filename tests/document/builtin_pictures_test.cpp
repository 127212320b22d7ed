// The folder picture and the failure picture.
#include <gtest/gtest.h>

#include <array>

#include "document/image_document.h"
#include "document/loaders.h"
#include "expect_desc.h"

namespace {

using namespace imageio3;
using Rgb = std::array<uint8_t, 3>;
using testsupport::ExpectDescriptor24;

// Builds the folder picture and the failure picture into an ImageDocument and checks their size,
// chosen pixels and raster turnover. PixelAt reads the top-down raster, whose bytes lie blue
// first, and returns red, green, blue so that results compare directly with the colour constants.
// Between recognises blended edge pixels, whose exact value is left open, while flat areas must
// match a constant exactly. The last test makes pictures in turn on one document and follows the
// page counters.
Rgb PixelAt(const ImageDesc& desc, int x, int y) {
    const uint8_t* p = desc.bits + y * desc.stride + x * 3;
    return {p[2], p[1], p[0]};
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBackground{212, 221, 221};
constexpr Rgb kBody{243, 112, 33};
constexpr Rgb kTab{192, 88, 26};
constexpr Rgb kLine{153, 70, 20};
constexpr Rgb kBlack{0, 0, 0};

// Each channel may lie anywhere in the closed range of the two colours, whichever is larger, but
// the pixel as a whole must equal neither. Between kBody and kBackground, {230, 160, 110} passes
// and kBody itself does not.
bool Between(const Rgb& value, const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (value[i] < std::min(a[i], b[i]) || value[i] > std::max(a[i], b[i])) return false;
    return value != a && value != b;
}

class BuiltinPictureTest : public testing::Test {
protected:
    Services services = Services::Default();
    ImageDocument document{services};
};

void ExpectPicture(const ImageDesc& desc, int32_t width, int32_t height, int32_t stride) {
    ExpectDescriptor24(desc, width, height, stride);
    EXPECT_NE(desc.bits, nullptr);
}

TEST_F(BuiltinPictureTest, FolderPicture) {
    ASSERT_EQ(MakeFolderPicture(document), 1);
    const ImageDesc& d = document.desc();
    ExpectPicture(d, 214, 140, 642);
    // Column 0 is a white line over the full height; the background begins at column 1.
    for (int y = 0; y < 140; ++y) EXPECT_EQ(PixelAt(d, 0, y), kWhite) << "row " << y;
    EXPECT_EQ(PixelAt(d, 1, 0), kBackground);
    EXPECT_EQ(PixelAt(d, 213, 139), kBackground);
    EXPECT_EQ(PixelAt(d, 100, 70), kBody);
    EXPECT_EQ(PixelAt(d, 100, 120), kBody) << "the body's solid bottom row";
    EXPECT_EQ(PixelAt(d, 60, 20), kTab);
    EXPECT_EQ(PixelAt(d, 60, 28), kLine);
    EXPECT_EQ(PixelAt(d, 116, 29), kLine);
    EXPECT_EQ(PixelAt(d, 150, 14), (Rgb{212, 218, 217}));
    // the outer columns and top row of the body blend into the background
    EXPECT_TRUE(Between(PixelAt(d, 32, 70), kBody, kBackground));
    EXPECT_TRUE(Between(PixelAt(d, 179, 70), kBody, kBackground));
    EXPECT_TRUE(Between(PixelAt(d, 150, 29), kBody, kBackground));
    // and so do the rounded corners: the square of each corner holds blended pixels
    const struct {
        int x, y, dx, dy;  // the corner's outer pixel and the directions into the shape
        Rgb colour;
    } corners[] = {{32, 120, 1, -1, kBody}, {179, 120, -1, -1, kBody}, {179, 29, -1, 1, kBody},
                   {33, 14, 1, 1, kTab},    {117, 15, -1, 1, kTab}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << "corner at " << c.x << ", " << c.y);
        // Ten pixels inward on both axes the shape must be solid: from (32, 120) with directions 1
        // and -1 that is (42, 110).
        EXPECT_EQ(PixelAt(d, c.x + 10 * c.dx, c.y + 10 * c.dy), c.colour);
        int blended = 0;
        // Walks a square of 13 by 13 pixels from the corner into the shape, so the same loop
        // serves corners of every orientation.
        for (int j = 0; j < 13; ++j)
            for (int i = 0; i < 13; ++i)
                blended += Between(PixelAt(d, c.x + i * c.dx, c.y + j * c.dy), c.colour, kBackground);
        EXPECT_GE(blended, 8);
    }
    for (int y : {0, 13, 121, 139})
        for (int x = 1; x < 214; ++x) ASSERT_EQ(PixelAt(d, x, y), kBackground) << x << ", " << y;
}

TEST_F(BuiltinPictureTest, FailPicture) {
    ASSERT_EQ(MakeFailPicture(document), 1);
    const ImageDesc& d = document.desc();
    ExpectPicture(d, 165, 110, 496);
    // 165 pixels take 495 bytes, and the even stride of 496 leaves byte 495 as fill.
    for (int y = 0; y < 110; ++y) EXPECT_EQ(d.bits[y * 496 + 495], 0) << "fill byte of row " << y;
    // Starts at column 79 because the table still covers part of this row further left.
    for (int x = 79; x < 165; ++x) EXPECT_EQ(PixelAt(d, x, 109), kBlack) << "column " << x;
    EXPECT_NE(PixelAt(d, 20, 109), kBlack) << "the table reaches into the last row";
    EXPECT_EQ(PixelAt(d, 150, 20), kBlack);
    EXPECT_EQ(PixelAt(d, 150, 100), kBlack);
    EXPECT_EQ(PixelAt(d, 150, 60), (Rgb{75, 75, 75})) << "the band";
    int letterPixels = 0;
    // Counts exact matches of the letter colour, so softened letter edges are left out. The
    // matches must stay inside the box, and there must be enough of them to show that the text was
    // drawn.
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 165; ++x)
            if (PixelAt(d, x, y) == Rgb{252, 198, 138}) {
                ++letterPixels;
                EXPECT_TRUE(x >= 90 && x <= 145 && y >= 61 && y <= 77) << x << ", " << y;
            }
    EXPECT_GT(letterPixels, 200);
}

TEST_F(BuiltinPictureTest, EachPictureReplacesTheRasterHeld) {
    // The counters are running totals, so the test compares differences.
    const auto before = platform::ReadCounters();
    ASSERT_EQ(MakeFolderPicture(document), 1);
    ASSERT_EQ(MakeFailPicture(document), 1);
    ASSERT_EQ(MakeFolderPicture(document), 1);
    const auto after = platform::ReadCounters();
    // Three pictures mean three allocations, and the second and third each free the one before.
    // The last raster is still held, hence two frees.
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, 3u);
    EXPECT_EQ(after.pageFrees - before.pageFrees, 2u);
    EXPECT_EQ(document.desc().width, 214);
}

}  // namespace
