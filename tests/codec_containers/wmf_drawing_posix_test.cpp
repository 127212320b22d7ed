// The bound on the area the POSIX metafile device (libwmf's player on cairo)
// covers for any metafile; GDI, which plays metafiles on Windows, needs none.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "wmf_drawing.h"

namespace containertest {
namespace {

// A pen as wide as the page at two units per inch: every stroke covers the whole
// picture. After the area budget's passes over it, nothing more is drawn and the
// picture drawn so far is the result, so the last stroke never shows.
TEST(WmfDrawing, StopsDrawingWhenTheAreaBudgetIsSpent) {
    constexpr uint16_t kExtent = 20;  // ten inches, 960 pixels
    Drawing drawing(kExtent);
    drawing.Pen(kSolid, kExtent, kBlue);
    const std::vector<uint16_t> across = {2, 0, kExtent / 2, kExtent, kExtent / 2};
    for (int i = 0; i < 400; ++i) drawing.Record(kPolyline, across);
    drawing.Pen(kSolid, kExtent, kRed).Record(kPolyline, across);
    const auto decoded = DecodeBytes(drawing.Placeable(kExtent, 2));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), 960);
    EXPECT_EQ(decoded->Bgr(480, 480), kBlue.Bgr());
}

}  // namespace
}  // namespace containertest
