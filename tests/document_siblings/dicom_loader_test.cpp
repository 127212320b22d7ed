// DICOM files through dicomio3: the header from the zero-filled BITMAPINFO, the
// pixel rows moved from four-byte to even stride.
#include <gtest/gtest.h>

#include "protocol/sibling_slots.h"
#include "sibling_fixture.h"

namespace {

using namespace imageio3;
using namespace siblingtest;
namespace dicom = siblings::dicom;

// The constructor's 4 x 3 size and seed 0 are defaults; tests that need another size or seed
// overwrite them in the control block before their request.
class DicomFile : public OneSibling {
protected:
    DicomFile() : OneSibling(dicom::kFile, 4, 3, 0) {}
};

TEST_F(DicomFile, InfoReadsTheHeaderIntoReadInfosOwnBuffer) {
    sibling_.control().width = 165;
    // A row of 165 pixels takes 495 bytes, rounded up to an even stride of 496.
    sibling_.control().height = 2;
    auto document = Attached("scan.dcm");
    ASSERT_TRUE(document);

    // Read after attaching, so only allocations made by the request itself are counted.
    const uint64_t allocsBefore = PageAllocs();
    ASSERT_EQ(document->ReadInfo(0, 0), 1);
    EXPECT_EQ(PageAllocs() - allocsBefore, 1u) << "one BITMAPINFO for the whole request";
    // Each request opens the file, reads the header and lets the component go again; unlike a
    // collage, nothing is kept between requests.
    EXPECT_EQ(sibling_.Slots(),
              (std::vector<int32_t>{dicom::kOpenDicom, dicom::kGetDicomInfo, kSlotRelease, kSlotDestroy}));
    EXPECT_STREQ(sibling_.CallsOf(dicom::kOpenDicom).at(0).path, document->path().c_str());
    EXPECT_EQ(sibling_.CallsOf(dicom::kGetDicomInfo).at(0).observed[0], 1) << "record arrived zero-filled";
    EXPECT_TRUE(HasLayout(document->desc(), 165, 2, 496));
    EXPECT_EQ(document->desc().bits, nullptr);
}

struct RowCase {
    int32_t width;
    int32_t height;
    int32_t stride;  // the document's; the component's rows are padded to four bytes
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << "width " << c.width << ", height " << c.height; }

class DicomRows : public DicomFile, public testing::WithParamInterface<RowCase> {};

// The double writes rows padded to four bytes. The loader must copy each one to its place at the
// even stride, so a wrong source or target step shifts every row after the first and breaks the
// pattern.
TEST_P(DicomRows, LoadKeepsTheRowOrderAndNarrowsTheStride) {
    const RowCase c = GetParam();
    sibling_.control().width = c.width;
    sibling_.control().height = c.height;
    sibling_.control().pixelSeed = 3;
    auto document = Attached("scan.dcm");
    ASSERT_TRUE(document);

    ASSERT_EQ(document->Load(PlainLoad()), 1);
    EXPECT_EQ(sibling_.Slots(),
              (std::vector<int32_t>{dicom::kOpenDicom, dicom::kGetDicomInfo, dicom::kGetPixelDataSize,
                                    dicom::kGetPixelData, kSlotRelease, kSlotDestroy}));
    EXPECT_EQ(sibling_.CallsOf(dicom::kGetDicomInfo).at(0).observed[0], 1);
    EXPECT_EQ(sibling_.CallsOf(dicom::kGetPixelDataSize).at(0).observed[0], 0) << "size set to 0 first";
    EXPECT_TRUE(HasLayout(document->desc(), c.width, c.height, c.stride));
    EXPECT_TRUE(HoldsPattern(document->desc(), 3));
}

// Width 3 is the case where the strides differ: 9 bytes pad to 12 in the component but to 10 in
// the document. Widths 165, 4 and 1 give 496, 12 and 4 under both rules and check that equal
// strides work too.
INSTANTIATE_TEST_SUITE_P(Widths, DicomRows,
                         testing::Values(RowCase{165, 2, 496}, RowCase{3, 4, 10}, RowCase{4, 3, 12},
                                         RowCase{1, 2, 4}));

TEST_F(DicomFile, ShortPixelDataFillsOnlyTheRowsItHolds) {
    sibling_.control().width = 3;  // 12-byte rows from the component, 10-byte rows stored
    sibling_.control().height = 4;
    // One whole component row of 12 bytes and 5 bytes of the next, where four rows would need 48.
    sibling_.control().pixelDataSize = 12 + 5;
    auto document = Attached("scan.dcm");
    ASSERT_TRUE(document);

    ASSERT_EQ(document->Load(PlainLoad()), 1);
    const ImageDesc& desc = document->desc();
    EXPECT_TRUE(HoldsPattern(desc, 0, 1));
    // Row 1 starts at offset 10. Its first 5 bytes come from the component and the other 5 must
    // stay zero.
    for (int64_t column = 0; column < desc.stride; ++column)
        EXPECT_EQ(desc.bits[desc.stride + column], column < 5 ? doubles::PatternByte(0, 1, column) : 0)
            << "row 1 byte " << column;
    // Rows 2 and 3, bytes 20 to 39, got no data and must be zero rather than leftover memory.
    for (int64_t i = 2 * desc.stride; i < 4 * desc.stride; ++i) EXPECT_EQ(desc.bits[i], 0) << "byte " << i;
}

// Without memory for the header record both requests tell the user; the header
// request asks for it before loading the component, the full load once the file
// is open, and releases the component.
TEST_F(DicomFile, AHeaderRecordThatCannotBeHadIsTold) {
    struct Case {
        const char* name;
        int32_t (*request)(ImageDocument&);
        std::vector<int32_t> slots;
    };
    // The expected slots show where each request stops: the header request has made no component
    // call yet, while the full load has already opened the file and must still release and
    // destroy.
    const Case cases[] = {
        {"header", [](ImageDocument& d) { return d.ReadInfo(0, 0); }, {}},
        {"full load", [](ImageDocument& d) { return d.Load(PlainLoad()); },
         {dicom::kOpenDicom, kSlotRelease, kSlotDestroy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one double, so the calls of the first would otherwise show up in the
        // second.
        sibling_.ClearCalls();
        auto document = Attached("scan.dcm");
        ASSERT_TRUE(document);
        testsupport::MessageCapture messages;
        // Armed after attaching, so that the failure falls into the request and not into the
        // set-up.
        platform::FailPageAllocation(0);

        EXPECT_EQ(c.request(*document), 0);
        EXPECT_EQ(messages.messages(), std::vector<std::string>{"This Image Info memory can't get!"});
        EXPECT_EQ(sibling_.Slots(), c.slots);
        EXPECT_EQ(sibling_.control().liveObjects, 0);
        EXPECT_EQ(document->desc().width, 0);
    }
}

TEST_F(DicomFile, AFileTheComponentCannotOpenFailsBothRequests) {
    // As an int 0x100 is nonzero, but its low byte is 0, so the open counts as failed.
    sibling_.SetResult(dicom::kOpenDicom, 0x100);  // only the low byte counts
    auto document = Attached("scan.dcm");
    ASSERT_TRUE(document);
    testsupport::MessageCapture messages;

    EXPECT_EQ(document->ReadInfo(0, 0), 0);
    EXPECT_EQ(document->Load(PlainLoad()), 0);
    // The same three calls twice: a failed open asks for no header, still releases the component,
    // and the second request starts afresh.
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{dicom::kOpenDicom, kSlotRelease, kSlotDestroy,
                                                      dicom::kOpenDicom, kSlotRelease, kSlotDestroy}));
    EXPECT_EQ(document->desc().width, 0);
    EXPECT_EQ(document->desc().bits, nullptr);
    // A failed open is silent, unlike a header record that cannot be allocated.
    EXPECT_TRUE(messages.messages().empty());
}

}  // namespace
