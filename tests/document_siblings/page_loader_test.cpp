// Page documents through sheet3: Prepare first, Shutdown between Release and the
// destructor, the page copied into the document's own raster.
#include <gtest/gtest.h>

#include "component/image_io.h"
#include "protocol/sibling_slots.h"
#include "sibling_fixture.h"

namespace {

using namespace imageio3;
using namespace siblingtest;
namespace sheet = siblings::sheet;

class PageDocument : public OneSibling {
protected:
    // Five pixels take 15 bytes, rounded up to the even 16, which is the stride the tests expect.
    PageDocument() : OneSibling(sheet::kFile, 5, 7, 9) {}
};

TEST_F(PageDocument, InfoAsksThePreparedComponentForTheSize) {
    auto document = Attached("page.qki");
    ASSERT_TRUE(document);
    sibling_.SetResult(sheet::kPrepare, 0);  // its answer is not looked at

    ASSERT_EQ(document->ReadInfo(0, 0), 1);
    // ReadPage is absent: the size alone fills the descriptor, which is why bits stays null below.
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{sheet::kPrepare, sheet::kGetPageSize, kSlotRelease,
                                                      sheet::kShutdown, kSlotDestroy}));
    const auto prepare = sibling_.CallsOf(sheet::kPrepare).at(0);
    EXPECT_EQ(prepare.args[0], 0);
    EXPECT_EQ(prepare.args[1], 0);
    EXPECT_STREQ(sibling_.CallsOf(sheet::kGetPageSize).at(0).path, document->path().c_str());
    EXPECT_TRUE(HasLayout(document->desc(), 5, 7, 16));
    EXPECT_EQ(document->desc().bits, nullptr);
}

TEST_F(PageDocument, LoadCopiesThePageIntoTheDocument) {
    auto document = Attached("page.qkj");
    ASSERT_TRUE(document);

    ASSERT_EQ(document->Load(PlainLoad()), 1);
    // Load takes the size from the page record, so GetPageSize is not asked.
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{sheet::kPrepare, sheet::kReadPage, kSlotRelease,
                                                      sheet::kShutdown, kSlotDestroy}));
    EXPECT_STREQ(sibling_.CallsOf(sheet::kReadPage).at(0).path, document->path().c_str());
    EXPECT_TRUE(HasLayout(document->desc(), 5, 7, 16));
    EXPECT_TRUE(HoldsPattern(document->desc(), 9));  // the component's record is gone by now
}

// Covers two starting states: an empty document that must stay empty, then a loaded one that must
// keep its raster, size and pixels.
TEST_F(PageDocument, AFailedAnswerLeavesTheDocumentAsItWas) {
    auto document = Attached("page.qid");
    ASSERT_TRUE(document);
    sibling_.SetResult(sheet::kGetPageSize, 0);
    EXPECT_EQ(document->ReadInfo(0, 0), 0);
    EXPECT_EQ(document->desc().width, 0);
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{sheet::kPrepare, sheet::kGetPageSize, kSlotRelease,
                                                      sheet::kShutdown, kSlotDestroy}));

    // GetPageSize still answers 0 here, and Load does not depend on it.
    ASSERT_EQ(document->Load(PlainLoad()), 1);
    const uint8_t* raster = document->desc().bits;
    sibling_.SetResult(sheet::kReadPage, 0);
    // Seed and width change so that anything taken over from the failed read would show: a first
    // byte of 40 instead of 9, or a width of 2 instead of 5.
    sibling_.control().pixelSeed = 40;
    sibling_.control().width = 2;
    // Emptying the log makes the next ReadPage count as the first one again, so it gets the 0 from
    // results[] and not the answer in laterResults[].
    sibling_.ClearCalls();
    EXPECT_EQ(document->Load(PlainLoad()), 0);
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{sheet::kPrepare, sheet::kReadPage, kSlotRelease,
                                                      sheet::kShutdown, kSlotDestroy}));
    // The same pointer shows that the raster was not replaced, even by an equal copy.
    EXPECT_EQ(document->desc().bits, raster);
    EXPECT_TRUE(HasLayout(document->desc(), 5, 7, 16));
    EXPECT_TRUE(HoldsPattern(document->desc(), 9));
}

TEST_F(PageDocument, OpenThroughTheSlotTableReportsThePageSize) {
    const std::string path = MakeFile("page.qpm");
    ImageIO io(reinterpret_cast<void*>(1), Services::Default());
    OpenRequest request{};
    request.size = sizeof request;
    ImageDesc header{};

    // Calls Open through the object's slot table, and the size comes back in the caller's header
    // instead of a document's descriptor.
    ASSERT_EQ(CallSlot<OpenFn>(&io, kSlotOpen, path.c_str(), &request, 1, &header), 1);
    EXPECT_TRUE(HasLayout(header, 5, 7, 16));
    // The component is shut down once for the whole Open call.
    EXPECT_EQ(sibling_.CallsOf(sheet::kShutdown).size(), 1u);
}

}  // namespace
