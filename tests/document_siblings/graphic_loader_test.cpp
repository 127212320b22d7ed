// Graphic documents through grafdoc3: a size pass with bits null, then a pixel
// pass into a zero-filled raster the document then takes, both on a copy of the
// document's descriptor.
#include <gtest/gtest.h>

#include "protocol/sibling_slots.h"
#include "sibling_fixture.h"

namespace {

using namespace imageio3;
using namespace siblingtest;
namespace graphic = siblings::graphic;

// A picture of 3 x 5 with seed 77: 9 bytes a row, rounded up to a stride of 10.
class GraphicDocument : public OneSibling {
protected:
    GraphicDocument() : OneSibling(graphic::kFile, 3, 5, 77) {}
};

TEST_F(GraphicDocument, InfoIsTheSizePassAlone) {
    auto document = Attached("drawing.qgf");
    ASSERT_TRUE(document);

    ASSERT_EQ(document->ReadInfo(0, 0), 1);
    // One read, then the component is released at once; the next request loads it anew.
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{graphic::kReadGraphic, kSlotRelease, kSlotDestroy}));
    const auto call = sibling_.CallsOf(graphic::kReadGraphic).at(0);
    EXPECT_STREQ(call.path, document->path().c_str());
    EXPECT_NE(call.args[0], Addr(&document->desc())) << "the component fills a copy";
    EXPECT_EQ(call.observed[0], 1) << "bits null";
    EXPECT_TRUE(HasLayout(document->desc(), 3, 5, 10));
    EXPECT_EQ(document->desc().bits, nullptr);
}

TEST_F(GraphicDocument, LoadFillsTheRasterInASecondPass) {
    auto document = Attached("drawing.qgf");
    ASSERT_TRUE(document);

    ASSERT_EQ(document->Load(PlainLoad()), 1);
    // Both passes use the same component, which is released only after the second.
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{graphic::kReadGraphic, graphic::kReadGraphic,
                                                      kSlotRelease, kSlotDestroy}));
    // Index 1 is the pixel pass; the size pass comes first because the raster is allocated from
    // the layout it reports.
    const auto pixels = sibling_.CallsOf(graphic::kReadGraphic).at(1);
    EXPECT_NE(pixels.args[0], Addr(&document->desc()));
    EXPECT_EQ(pixels.observed[0], 0) << "a raster given";
    EXPECT_EQ(pixels.observed[1], 1) << "raster arrived zero-filled";
    EXPECT_STREQ(pixels.path, document->path().c_str());
    EXPECT_TRUE(HasLayout(document->desc(), 3, 5, 10));
    EXPECT_TRUE(HoldsPattern(document->desc(), 77));
}

TEST_F(GraphicDocument, AFailedSizePassLeavesNoRaster) {
    auto document = Attached("drawing.qgf");
    ASSERT_TRUE(document);
    // A successful load comes first so that the document holds a raster, and the failing requests
    // have to drop it.
    ASSERT_EQ(document->Load(PlainLoad()), 1);
    sibling_.SetResult(graphic::kReadGraphic, 0);
    sibling_.ClearCalls();

    EXPECT_EQ(document->ReadInfo(0, 0), 0);
    EXPECT_EQ(document->Load(PlainLoad()), 0);
    EXPECT_EQ(sibling_.CallsOf(graphic::kReadGraphic).size(), 2u) << "one size pass each";
    EXPECT_EQ(document->desc().bits, nullptr);
}

TEST_F(GraphicDocument, AFailedPixelPassKeepsTheRasterWithTheDocument) {
    // Applies to calls after the first, so the size pass succeeds and only the pixel pass fails.
    sibling_.control().laterResults[graphic::kReadGraphic] = 0;
    auto document = Attached("drawing.qgf");
    ASSERT_TRUE(document);

    EXPECT_EQ(document->Load(PlainLoad()), 0);
    // The document took the layout and raster before the pixel pass, so after this failure a
    // non-null bits pointer does not mean that the pixels are complete.
    EXPECT_TRUE(HasLayout(document->desc(), 3, 5, 10));
    EXPECT_NE(document->desc().bits, nullptr);
}

TEST_F(GraphicDocument, ALayoutChangedInThePixelPassNeverReachesTheDocumentAndFails) {
    // Holds the false height back until the second pass, after the raster was allocated for 5 rows
    // of 10 bytes. Taking over 5000 rows would describe 50000 bytes where 50 exist.
    sibling_.control().claimOnPixelPass = 1;
    sibling_.control().claimHeight = 5000;
    auto document = Attached("drawing.qgf");
    ASSERT_TRUE(document);

    EXPECT_EQ(document->Load(PlainLoad()), 0);
    EXPECT_TRUE(HasLayout(document->desc(), 3, 5, 10));
    // The pixels were written correctly, so the load fails because of the changed layout alone.
    EXPECT_TRUE(HoldsPattern(document->desc(), 77));
}

}  // namespace
