// What the metafile renderer draws: shapes filled, pens and text scaled with the
// picture, and a bound on the records any metafile gets played.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "fixtures.h"
#include "wmf_drawing.h"

namespace containertest {
namespace {

// Darkness summed across a row: how many pixels wide the dark marks in [from, to) are.
double DarkPixels(const testsupport::CodecOutput& picture, int row, int from, int to) {
    double dark = 0;
    for (int x = from; x < to; ++x) dark += (255 - picture.Bgr(x, row)[1]) / 255.0;
    return dark;
}

TEST(WmfDrawing, FillsEllipses) {
    Drawing drawing(1440);
    drawing.Pen(kSolid, 0, kBlack).Brush(kSolid, kRed).Record(kEllipse, {1080, 1080, 360, 360});
    const auto decoded = DecodeBytes(drawing.Placeable(1440, 1440));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), 96);
    EXPECT_EQ(decoded->Bgr(48, 48), kRed.Bgr());
    EXPECT_EQ(decoded->Bgr(30, 48), kRed.Bgr());
    EXPECT_EQ(decoded->Bgr(27, 27), kWhite.Bgr());  // outside, by the box's corner
    EXPECT_LT(decoded->Bgr(24, 48)[0], 128);        // the outline, left of the fill
}

// Each clip record may split the clip region further, and each saved DC copies it:
// the walk counts what that may cost the player, and the records past its budget
// are not played. Here the clip never changes, so the saves are cheap, but the
// walk cannot know: the last rectangle is cut off.
TEST(WmfDrawing, CutsTheRecordsPastThePlayBudget) {
    Drawing drawing(1440);
    for (int i = 0; i < 2000; ++i) drawing.Record(kIntersectClipRect, {1440, 1440, 0, 0});
    for (int i = 0; i < 4000; ++i) drawing.Record(kSaveDc, {}).Record(kRestoreDc, {0xFFFF});
    drawing.Brush(kSolid, kRed).Record(kRectangle, {1440, 1440, 0, 0});
    const auto decoded = DecodeBytes(drawing.Placeable(1440, 1440));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Bgr(48, 48), kWhite.Bgr());
}

// The same rectangle outlined on a page ten inches square, its coordinates and pen
// in units of 1/1440 and 1/5 inch: a hairline stays one pixel at any scale, a
// wider pen is as wide as the units it spans, also when the picture is capped.
struct PenCase {
    uint16_t unitsPerInch;
    uint16_t extent;
    uint16_t penWidth;
    int pictureSide;
    double pixels;
};

class WmfPenWidth : public testing::TestWithParam<PenCase> {};

TEST_P(WmfPenWidth, ScalesWithThePicture) {
    const PenCase& c = GetParam();
    Drawing drawing(c.extent);
    drawing.Pen(kSolid, c.penWidth, kBlack).Brush(kNullBrush, kBlack);
    drawing.Record(kRectangle, {static_cast<uint16_t>(c.extent * 3 / 4), static_cast<uint16_t>(c.extent * 3 / 4),
                                static_cast<uint16_t>(c.extent / 4), static_cast<uint16_t>(c.extent / 4)});
    const auto decoded = DecodeBytes(drawing.Placeable(c.extent, c.unitsPerInch));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), c.pictureSide);
    const int middle = c.pictureSide / 2;
    EXPECT_NEAR(DarkPixels(*decoded, middle, 0, middle), c.pixels, c.pixels * 0.1 + 0.5);
}

INSTANTIATE_TEST_SUITE_P(WmfDrawing, WmfPenWidth,
                         testing::Values(PenCase{1440, 14400, 0, 960, 1}, PenCase{5, 50, 0, 960, 1},
                                         PenCase{1440, 14400, 576, 960, 38.4}, PenCase{5, 50, 2, 960, 38.4},
                                         PenCase{5, 1000, 10, 4096, 41}),
                         [](const testing::TestParamInfo<PenCase>& param) {
                             return "UnitsPerInch" + std::to_string(param.param.unitsPerInch) + "Pen" +
                                    std::to_string(param.param.penWidth) + "Of" + std::to_string(param.param.extent);
                         });

// Arial text in blue, a third of an inch high, near the top left of a page two
// inches square; the same drawing at twenty units per inch is capped at 4096
// pixels, and the text shrinks with it.
TEST(WmfDrawing, DrawsTextScaledWithThePicture) {
    Drawing drawing(2880);
    drawing.Font(-480, "Arial").Record(kSetTextColour, {kBlue.Low(), kBlue.High()});
    drawing.Record(kSetBackgroundMode, {1}).Text(288, 288, "Text");
    // The rows with blue ink, and the rightmost column any of them reaches.
    const auto Ink = [](const testsupport::CodecOutput& picture) {
        int top = picture.height(), bottom = -1, right = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const BgrPixel p = picture.Bgr(x, y);
                if (p[0] - p[2] < 64) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
        return std::array{top, bottom, right};
    };
    const auto small = DecodeBytes(drawing.Placeable(2880, 1440));
    ASSERT_TRUE(small);
    ASSERT_EQ(small->width(), 192);
    const auto [top, bottom, right] = Ink(*small);
    EXPECT_GE(top, 19);  // the text's top is at a tenth of the page
    EXPECT_NEAR(bottom - top, 23, 4);  // a capital's height of the 32-pixel em
    EXPECT_LT(right, 144);             // a word, not a line across the page

    const auto capped = DecodeBytes(drawing.Placeable(2880, 20));
    ASSERT_TRUE(capped);
    ASSERT_EQ(capped->width(), 4096);
    const auto [cappedTop, cappedBottom, cappedRight] = Ink(*capped);
    EXPECT_NEAR(cappedBottom - cappedTop, (bottom - top) * 4096.0 / 192, (bottom - top) * 4096.0 / 192 * 0.1);
}

}  // namespace
}  // namespace containertest
