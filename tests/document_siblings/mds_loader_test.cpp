// mds pictures through mdsio3: a zero-filled work area, the record copied and
// handed back with FreeMdsImage.
#include <gtest/gtest.h>

#include "protocol/sibling_slots.h"
#include "sibling_fixture.h"

namespace {

using namespace imageio3;
using namespace siblingtest;
namespace mds = siblings::mds;

class MdsPicture : public OneSibling {
protected:
    // Six pixels of three bytes make 18-byte rows. That is already an even count, so the double
    // adds no padding and stride 18 is expected.
    MdsPicture() : OneSibling(mds::kFile, 6, 2, 21) {}
};

TEST_F(MdsPicture, LoadCopiesTheRecordThenHandsItBack) {
    auto document = Attached("picture.mds");
    ASSERT_TRUE(document);

    ASSERT_EQ(document->Load(PlainLoad()), 1);
    // The record is a member of the component's object, so it has to go back before Release and
    // the destructor end that object.
    EXPECT_EQ(sibling_.Slots(),
              (std::vector<int32_t>{mds::kReadMds, mds::kFreeMdsImage, kSlotRelease, kSlotDestroy}));
    const auto read = sibling_.CallsOf(mds::kReadMds).at(0);
    EXPECT_STREQ(read.path, document->path().c_str());
    EXPECT_NE(read.args[0], 0) << "work area";
    EXPECT_EQ(read.observed[0], 1) << "work area arrived zero-filled";
    EXPECT_EQ((std::vector<int64_t>{read.args[1], read.args[2], read.args[3]}),
              (std::vector<int64_t>{1, 0, 0}));
    EXPECT_NE(read.args[4], 0) << "where the record goes";
    EXPECT_EQ((std::vector<int64_t>{read.args[5], read.args[6]}), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(sibling_.CallsOf(mds::kFreeMdsImage).at(0).observed[0], 1) << "the record ReadMds handed out";
    EXPECT_TRUE(HasLayout(document->desc(), 6, 2, 18));
    // The double's pixels went with its object, so the document must be showing its own copy.
    EXPECT_TRUE(HoldsPattern(document->desc(), 21));
}

TEST_F(MdsPicture, AFailedReadLeavesTheDocumentAsItWas) {
    auto document = Attached("picture.mds");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->Load(PlainLoad()), 1);
    const uint8_t* raster = document->desc().bits;
    sibling_.SetResult(mds::kReadMds, 0);
    // ResultFor uses results[] only for the first logged call of a slot. With the earlier ReadMds
    // still in the log, the 0 set above would not apply.
    sibling_.ClearCalls();

    EXPECT_EQ(document->Load(PlainLoad()), 0);
    // No FreeMdsImage follows a failed read, even though the double filled in the record pointer.
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{mds::kReadMds, kSlotRelease, kSlotDestroy}));
    EXPECT_EQ(document->desc().bits, raster);
    EXPECT_TRUE(HoldsPattern(document->desc(), 21));
}

TEST_F(MdsPicture, ARefusedRecordIsStillHandedBack) {
    sibling_.control().claimStride = 4;  // shorter than 6 pixels
    auto document = Attached("picture.mds");
    ASSERT_TRUE(document);

    EXPECT_EQ(document->Load(PlainLoad()), 0);
    // The read itself succeeded and only its record was refused, so the record must still be
    // freed.
    EXPECT_EQ(sibling_.Slots(),
              (std::vector<int32_t>{mds::kReadMds, mds::kFreeMdsImage, kSlotRelease, kSlotDestroy}));
    EXPECT_EQ(document->desc().bits, nullptr);
}

}  // namespace
