// Shape files through figure3: drawn into a zero-filled raster shaped like the
// load's target, or at the header's 32 x 32 without one.
#include <gtest/gtest.h>

#include "protocol/sibling_slots.h"
#include "sibling_fixture.h"

namespace {

using namespace imageio3;
using namespace siblingtest;
namespace figure = siblings::figure;

// Only seed 60 shows up in the expectations. The 4 x 3 size does not, because the raster's size
// comes from the target or from the header.
class ShapeFile : public OneSibling {
protected:
    ShapeFile() : OneSibling(figure::kFile, 4, 3, 60) {}
};

TEST_F(ShapeFile, IsDrawnIntoARasterShapedLikeTheTarget) {
    auto document = Attached("shape.shp");
    ASSERT_TRUE(document);
    // A single byte, while the target's layout calls for 5 rows of 22 bytes. The loader may take
    // the target's shape but must draw into a raster of its own, never into these pixels.
    uint8_t hostPixels[1] = {};
    const ImageDesc target{0, 7, 5, 22, 1, 24, hostPixels};

    ASSERT_EQ(document->Load(PlainLoad(&target)), 1);
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{figure::kDrawFigure, kSlotRelease, kSlotDestroy}));
    const auto draw = sibling_.CallsOf(figure::kDrawFigure).at(0);
    EXPECT_STREQ(draw.path, document->path().c_str());
    EXPECT_NE(draw.args[0], Addr(&document->desc())) << "the component draws on a copy";
    EXPECT_EQ(draw.args[1], 0);
    EXPECT_EQ((std::vector<int64_t>{draw.observed[0], draw.observed[1], draw.observed[2], draw.observed[3]}),
              (std::vector<int64_t>{7, 5, 22, 1}));
    EXPECT_TRUE(HasLayout(document->desc(), 7, 5, 22));
    EXPECT_NE(document->desc().bits, hostPixels);
    EXPECT_TRUE(HoldsPattern(document->desc(), 60));
}

TEST_F(ShapeFile, WithoutATargetIsDrawnAtTheSizeTheHeaderReported) {
    auto document = Attached("shape.sha");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->ReadInfo(0, 0), 1);
    // Copied by value, because the load below rewrites the document's descriptor.
    const ImageDesc header = document->desc();
    EXPECT_TRUE(sibling_.Slots().empty()) << "the header needs no component";

    ASSERT_EQ(document->Load(PlainLoad()), 1);
    EXPECT_TRUE(HasLayout(document->desc(), header.width, header.height, header.stride));
    // Thirty-two pixels take 96 bytes, which is already even, so no padding is added.
    EXPECT_TRUE(HasLayout(document->desc(), 32, 32, 96));
    EXPECT_TRUE(HoldsPattern(document->desc(), 60));
}

TEST_F(ShapeFile, SucceedsWhateverTheComponentAnswersOrDoesToTheDescriptor) {
    sibling_.SetResult(figure::kDrawFigure, 0);
    // The component overwrites the stride and height in its copy. The document keeps the layout it
    // asked for, so neither these values nor the 0 answer change the outcome.
    sibling_.control().claimStride = -1;
    sibling_.control().claimHeight = 9999;
    auto document = Attached("shape.shm");
    ASSERT_TRUE(document);

    EXPECT_EQ(document->Load(PlainLoad()), 1);
    EXPECT_TRUE(HasLayout(document->desc(), 32, 32, 96));
}

class UnusableTarget : public ShapeFile, public testing::WithParamInterface<ImageDesc> {};

TEST_P(UnusableTarget, FailsBeforeTheComponentIsLoaded) {
    auto document = Attached("shape.shp");
    ASSERT_TRUE(document);
    const ImageDesc target = GetParam();
    // Read after attaching. An unchanged count shows that the target is checked before the module
    // is touched.
    const uint64_t loads = ModuleLoads();

    EXPECT_EQ(document->Load(PlainLoad(&target)), 0);
    EXPECT_EQ(ModuleLoads(), loads);
    EXPECT_EQ(document->desc().bits, nullptr);
}

// A negative stride, a negative width, a stride of 20 where 7 pixels need 21, a width of 0, and a
// raster of 90000 x 100000 = 9 billion bytes, whose row fits its stride but whose total exceeds 32
// bits.
INSTANTIATE_TEST_SUITE_P(Targets, UnusableTarget,
                         testing::Values(ImageDesc{0, 7, 5, -22, 1, 24, nullptr},
                                         ImageDesc{0, -7, 5, 22, 1, 24, nullptr},
                                         ImageDesc{0, 7, 5, 20, 1, 24, nullptr},
                                         ImageDesc{0, 0, 5, 0, 1, 24, nullptr},
                                         ImageDesc{0, 30000, 100000, 90000, 1, 24, nullptr}));

}  // namespace
