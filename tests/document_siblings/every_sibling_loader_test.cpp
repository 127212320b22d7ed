// What every sibling-backed request shares: a missing module fails it (DICOM
// tells the user), an empty or overlong path fails it before anything is loaded,
// a path up to 259 characters arrives whole, a record that lies about its layout
// is refused, and a picture with a side of 0 is taken as the sibling reports it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "protocol/sibling_slots.h"
#include "document/loaders.h"
#include "sibling_fixture.h"

namespace {

using namespace imageio3;
using namespace siblingtest;
using testsupport::DoubleModule;

// Describes one request in two forms: through the document's public methods, and by calling the
// loader directly. The direct form shows that a loader refuses bad input by itself, without the
// document's checks in front of it.
struct Operation {
    const char* name;
    const char* module;  // family file name of the sibling it uses
    const char* file;    // a file name of its kind
    int32_t (*throughDocument)(ImageDocument&);
    int32_t (*direct)(ImageDocument&);  // the loader itself, on the document's path
};

// The second 0 is the expected tag, so collage documents make no tag query here.
int32_t Info(ImageDocument& d) { return d.ReadInfo(0, 0); }
int32_t FullLoad(ImageDocument& d) { return d.Load(PlainLoad()); }

const Operation kPageInfo{"PageInfo", siblings::sheet::kFile, "page.qki", Info,
                          [](ImageDocument& d) { return ReadPageInfo(d); }};
const Operation kPageLoad{"PageLoad", siblings::sheet::kFile, "page.qki", FullLoad,
                          [](ImageDocument& d) { return LoadPageDocument(d); }};
// The loader fills a header record owned by its caller. Through the document ReadInfo provides it,
// so the direct form has to bring its own, zero-filled.
const Operation kDicomInfo{"DicomInfo", siblings::dicom::kFile, "scan.dcm", Info, [](ImageDocument& d) {
                               BITMAPINFO header{};
                               return ReadDicomInfo(d, &header);
                           }};
const Operation kDicomLoad{"DicomLoad", siblings::dicom::kFile, "scan.dcm", FullLoad,
                           [](ImageDocument& d) { return LoadDicom(d); }};
const Operation kMdsLoad{"MdsLoad", siblings::mds::kFile, "picture.mds", FullLoad,
                         [](ImageDocument& d) { return LoadMds(d); }};
// The second argument picks the request: 0 for the size alone, 1 for the pixels too. LoadCollage
// below takes it in the same place.
const Operation kGraphicInfo{"GraphicInfo", siblings::graphic::kFile, "drawing.qgf", Info,
                             [](ImageDocument& d) { return LoadGraphic(d, 0); }};
const Operation kGraphicLoad{"GraphicLoad", siblings::graphic::kFile, "drawing.qgf", FullLoad,
                             [](ImageDocument& d) { return LoadGraphic(d, 1); }};
const Operation kCollageInfo{"CollageInfo", siblings::collage::kFile, "album.qyy", Info,
                             [](ImageDocument& d) { return LoadCollage(d, 0, 0); }};
const Operation kCollageLoad{"CollageLoad", siblings::collage::kFile, "album.qyy", FullLoad,
                             [](ImageDocument& d) { return LoadCollage(d, 1, 0); }};
// The null target makes the loader draw at its default size. There is no matching info entry
// because a shape file's header needs no component.
const Operation kFigureLoad{"FigureLoad", siblings::figure::kFile, "shape.shp", FullLoad,
                            [](ImageDocument& d) { return LoadFigure(d, nullptr); }};

const Operation kOperations[] = {kPageInfo,    kPageLoad,    kDicomInfo,   kDicomLoad,   kMdsLoad,
                                 kGraphicInfo, kGraphicLoad, kCollageInfo, kCollageLoad, kFigureLoad};

// Compares through std::string because comparing two char pointers would compare addresses, not
// text.
bool Uses(const Operation& op, const char* module) { return std::string(op.module) == module; }

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

std::string OperationName(const testing::TestParamInfo<Operation>& info) { return info.param.name; }

// Built on SiblingFixture rather than OneSibling because the module depends on the parameter.
// Tests that need a working sibling create the double for op.module themselves; the missing-module
// test creates none.
class EverySiblingLoader : public SiblingFixture, public testing::WithParamInterface<Operation> {};

TEST_P(EverySiblingLoader, FailsWhenTheModuleIsMissingOrHasNoExport) {
    const Operation& op = GetParam();
    // One folder holds no module, the other a module without the expected export, so both the
    // failed load and the failed lookup are covered.
    for (const auto& folder : {testsupport::EmptyDir(), testsupport::NoExportDir()}) {
        SCOPED_TRACE(folder.string());
        testsupport::ScopedSearchPath search(folder);
        auto document = Attached(op.file);
        ASSERT_TRUE(document);
        testsupport::MessageCapture messages;
        const auto before = platform::ReadCounters();

        EXPECT_EQ(op.throughDocument(*document), 0);
        EXPECT_EQ(document->desc().width, 0);
        const auto after = platform::ReadCounters();
        // Comparing the two differences suits both folders: a module that was never loaded adds
        // nothing to either side, and one that was loaded must have been unloaded again.
        EXPECT_EQ(after.moduleLoads - before.moduleLoads, after.moduleUnloads - before.moduleUnloads)
            << "no component stays with the document";
        const std::vector<std::string> expected = Uses(op, siblings::dicom::kFile)
                                                      ? std::vector<std::string>{"Create DICOM dll failure."}
                                                      : std::vector<std::string>{};
        EXPECT_EQ(messages.messages(), expected) << "only the DICOM component is announced";
    }
}

TEST_P(EverySiblingLoader, AnEmptyPathFailsWithoutLoadingAnything) {
    const Operation& op = GetParam();
    DoubleModule sibling(op.module);
    // Never attached, so its path is empty. The direct form is used because the loader itself has
    // to notice that.
    ImageDocument document(services_);
    // Read after the double is created, so that whatever creating it loads is not counted.
    const uint64_t loads = ModuleLoads();

    EXPECT_EQ(op.direct(document), 0);
    EXPECT_EQ(ModuleLoads(), loads);
    EXPECT_TRUE(sibling.Slots().empty());
}

// A path in the test's folder of exactly `length` characters with the extension
// of the operation's file.
std::string PathOfLength(const std::filesystem::path& folder, size_t length, const Operation& op) {
    const std::string file = op.file;
    // The extension is kept because it gives the file its kind; only the stem before it is
    // stretched.
    const std::string extension = file.substr(file.rfind('.'));
    const std::string start = folder.string() + "/";
    // With a folder part of 40 characters and a 4-character extension, a length of 259 leaves 215
    // for the filler. Folder and extension must together be no longer than the length, since the
    // subtraction is unsigned.
    return start + std::string(length - start.size() - extension.size(), 'n') + extension;
}

// The document refuses such a path, so no loader is ever given one.
TEST_P(EverySiblingLoader, APathOverTheLimitNeverReachesTheSibling) {
    const Operation& op = GetParam();
    DoubleModule sibling(op.module);
    ImageDocument document(services_);
    const std::string path = PathOfLength(dir_.path(), 260, op);
    // The file really exists, so its path length is the only thing that can make Attach refuse it.
    testsupport::WriteFile(path, {});
    const uint64_t loads = ModuleLoads();

    EXPECT_EQ(document.Attach(path.c_str()), 0);
    EXPECT_EQ(op.throughDocument(document), 0);
    EXPECT_EQ(op.direct(document), 0);
    EXPECT_EQ(ModuleLoads(), loads);
    EXPECT_TRUE(sibling.Slots().empty());
}

TEST_P(EverySiblingLoader, APathAtTheLimitArrivesWhole) {
    const Operation& op = GetParam();
    DoubleModule sibling(op.module);
    ImageDocument document(services_);
    // One character less than in the test above, and the longest path that is accepted.
    const std::string path = PathOfLength(dir_.path(), 259, op);
    testsupport::WriteFile(path, {});
    ASSERT_EQ(document.Attach(path.c_str()), 1);

    EXPECT_EQ(op.direct(document), 1);
    size_t withPath = 0;
    // Walks all recorded calls instead of asking for one slot, because the slot that takes the
    // path differs from sibling to sibling.
    for (int32_t i = 0; i < sibling.control().callCount; ++i) {
        const auto& call = sibling.control().calls[i];
        // Calls such as release carry no path and are skipped. The count checked after the loop
        // keeps the test from passing when no call had a path.
        if (!call.path[0]) continue;
        ++withPath;
        EXPECT_EQ(std::string(call.path), path) << "slot " << call.slot;
    }
    EXPECT_GT(withPath, 0u);
}

INSTANTIATE_TEST_SUITE_P(Loaders, EverySiblingLoader, testing::ValuesIn(kOperations), OperationName);

// Requests that take over a record the sibling describes.
struct Lie {
    const char* name;
    int32_t width;  // the picture's true width
    // A claim of 0 leaves that field alone, so each case falsifies a single field of an otherwise
    // correct record.
    int32_t claimWidth;
    int32_t claimHeight;
    int32_t claimStride;
};

void PrintTo(const Lie& lie, std::ostream* os) { *os << lie.name; }

// Four pixels need 12 bytes a row. A stride of 10 is even but too short, and a claimed width of 5
// needs 15 bytes where the stride stays 12. A height of 0x7FFFFFFF at 12 bytes a row comes to
// about 25.8 billion bytes, beyond 32 bits.
const Lie kLies[] = {
    {"NegativeWidth", 4, -4, 0, 0},
    {"NegativeHeight", 4, 0, -3, 0},
    {"NegativeStride", 4, 0, 0, -12},
    {"StrideShorterThanThePixels", 4, 0, 0, 10},
    {"WiderThanTheStride", 4, 5, 0, 0},
    {"MoreBytesThanTheFieldsHold", 4, 0, 0x7FFFFFFF, 0},
};

class LyingRecord : public SiblingFixture, public testing::WithParamInterface<std::tuple<Operation, Lie>> {};

TEST_P(LyingRecord, IsRefused) {
    const auto& [op, lie] = GetParam();
    DoubleModule sibling(op.module);
    // The true width and the claims must be in place before the request, which is when the sibling
    // fills the record.
    sibling.control().width = lie.width;
    sibling.control().claimWidth = lie.claimWidth;
    sibling.control().claimHeight = lie.claimHeight;
    sibling.control().claimStride = lie.claimStride;
    auto document = Attached(op.file);
    ASSERT_TRUE(document);

    EXPECT_EQ(op.throughDocument(*document), 0);
    EXPECT_EQ(document->desc().bits, nullptr);
    // A load makes a second call to the same slot for the pixels. One call therefore means the
    // size was refused before any raster was filled, which holds for the info request as well.
    if (Uses(op, siblings::graphic::kFile)) {
        EXPECT_EQ(sibling.CallsOf(siblings::graphic::kReadGraphic).size(), 1u)
            << "no pixel pass after a refused size";
    }
}

// Page info and the two DICOM requests are absent because they build on a reported size, which
// ReportedSize covers. The figure load is absent because it succeeds whatever the component does
// to the descriptor.
const Operation kRecordOperations[] = {kPageLoad,    kMdsLoad,     kGraphicInfo,
                                       kGraphicLoad, kCollageInfo, kCollageLoad};

INSTANTIATE_TEST_SUITE_P(Records, LyingRecord,
                         testing::Combine(testing::ValuesIn(kRecordOperations), testing::ValuesIn(kLies)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param).name;
                         });

// A document of the operation's kind whose sibling reports a picture of the
// parameter's size.
class SiblingReportingASize
    : public SiblingFixture,
      public testing::WithParamInterface<std::tuple<Operation, std::pair<int32_t, int32_t>>> {
protected:
    // Runs after all members are initialised, so the size is in the control block before the
    // document is attached and any request is made.
    SiblingReportingASize() {
        sibling_.control().width = size_.first;
        sibling_.control().height = size_.second;
        document_ = Attached(op_.file);
    }
    const Operation& op_ = std::get<0>(GetParam());
    const std::pair<int32_t, int32_t> size_ = std::get<1>(GetParam());
    // Declaration order matters: op_ must precede this member, which is built from it, and
    // document_ must follow, so that the document is destroyed while its sibling still exists.
    DoubleModule sibling_{op_.module};
    std::unique_ptr<ImageDocument> document_;
};

// Requests that describe a size the sibling reports (the page size, the DICOM header).
class ReportedSize : public SiblingReportingASize {};

// A refused size must leave the descriptor without width or raster. For the DICOM load the last
// check also shows that the refusal comes before the component is asked for its pixel data size;
// for page info it holds trivially.
TEST_P(ReportedSize, NoRasterCanBeBuiltOnIsRefused) {
    ASSERT_TRUE(document_);
    EXPECT_EQ(op_.throughDocument(*document_), 0);
    EXPECT_EQ(document_->desc().width, 0);
    EXPECT_EQ(document_->desc().bits, nullptr);
    EXPECT_TRUE(sibling_.CallsOf(siblings::dicom::kGetPixelDataSize).empty());
}

const Operation kSizeOperations[] = {kPageInfo, kDicomInfo, kDicomLoad};

// Besides the negative sides, 100000 x 100000 needs 30 billion bytes in total, and 0x40000000
// pixels need 3221225472 bytes for a single row, more than a signed 32-bit stride can hold.
INSTANTIATE_TEST_SUITE_P(Sizes, ReportedSize,
                         testing::Combine(testing::ValuesIn(kSizeOperations),
                                          testing::Values(std::pair{-4, 3}, std::pair{4, -3},
                                                          std::pair{100000, 100000}, std::pair{0x40000000, 1})),
                         [](const auto& param) {
                             // Test names may not contain a minus sign, so the size is given by
                             // its index in the list.
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::to_string(param.index);
                         });

// A side of 0 is a picture of no pixels: the size is taken as the sibling reports
// it, and there is nothing to copy or to ask for.
class EmptyPicture : public SiblingReportingASize {};

// The return value is 1 although no raster exists, so after a successful load null bits are valid
// when a side is 0.
TEST_P(EmptyPicture, IsTakenAsReported) {
    ASSERT_TRUE(document_);
    EXPECT_EQ(op_.throughDocument(*document_), 1);
    const ImageDesc& desc = document_->desc();
    EXPECT_EQ(desc.width, size_.first);
    EXPECT_EQ(desc.height, size_.second);
    // Width 4 gives (12 + 1) & ~1 = 12 and width 0 gives 0. The stride follows from the width
    // alone, even when the height is 0.
    EXPECT_EQ(desc.stride, (size_.first * 3 + 1) & ~1);
    EXPECT_EQ(desc.bitsPerPixel, 24);
    EXPECT_EQ(desc.bits, nullptr);
    EXPECT_TRUE(sibling_.CallsOf(siblings::dicom::kGetPixelDataSize).empty());
    if (Uses(op_, siblings::graphic::kFile)) {
        // Without a raster to fill, the load ends after the size pass, so info and load both make
        // one call.
        EXPECT_EQ(sibling_.CallsOf(siblings::graphic::kReadGraphic).size(), 1u) << "no pixels to fill";
    }
}

// The figure load is left out because its size comes from the target or the header, not from the
// sibling.
const Operation kReportingOperations[] = {kPageInfo,    kPageLoad,    kDicomInfo,   kDicomLoad,  kMdsLoad,
                                          kGraphicInfo, kGraphicLoad, kCollageInfo, kCollageLoad};

INSTANTIATE_TEST_SUITE_P(Sizes, EmptyPicture,
                         testing::Combine(testing::ValuesIn(kReportingOperations),
                                          testing::Values(std::pair{0, 3}, std::pair{4, 0})),
                         [](const auto& param) {
                             // Both sizes are free of negative numbers, so they can stand in the
                             // name, as in PageInfo_0x3.
                             const auto size = std::get<1>(param.param);
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::to_string(size.first) + "x" + std::to_string(size.second);
                         });

}  // namespace
