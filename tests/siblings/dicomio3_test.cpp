// The real dicomio3 component: its protocol, its refusals of bad input, DCMTK's
// rendering choices it passes on, repeated loading, and Secondary Capture saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "protocol/sibling_slots.h"
#include "dicom_client.h"
#include "dicom_fixtures.h"
#include "platform/platform.h"
#include "system.h"
#include "test_support.h"

namespace testsupport {
namespace {

namespace dicom = imageio3::siblings::dicom;

// Goes through the platform loader instead of DicomClient, because the exported function has to be
// called with a null handle. `search` must stay alive while the module is looked up by its file
// name.
TEST(DicomComponent, CreateClassOnceWithoutHandleCreatesNothing) {
    ScopedSearchPath search(LibDir());
    const imageio3::ModuleHandle module = platform::LoadModule(dicom::kFile);
    ASSERT_NE(module, nullptr);
    auto* create = reinterpret_cast<imageio3::CreateClassOnceFn*>(
        platform::FindExport(module, imageio3::kCreateClassOnceName));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(nullptr), nullptr);
    // Balances the LoadModule above, as no component exists here that could give the module back.
    platform::UnloadModule(module);
}

TEST(DicomComponent, ReleaseHandsBackTheModuleOnTheLastReference) {
    DicomClient client;
    ASSERT_TRUE(client);
    imageio3::ComponentBase* object = client.get();
    EXPECT_EQ(object->refCount, 1);
    EXPECT_EQ(imageio3::CallSlot<imageio3::AddRefFn>(object, imageio3::kSlotAddRef), 1u);
    // A release that is not the last one returns null and takes the count back to 1, so the
    // reference held by `client` is still good for the check below and for its own cleanup.
    EXPECT_EQ(imageio3::CallSlot<imageio3::ReleaseFn>(object, imageio3::kSlotRelease), nullptr);
    EXPECT_EQ(object->refCount, 1);
}

// Nothing is reported before a successful OpenDicom, nor after a failed one that
// followed a successful one, and null arguments are refused.
TEST(DicomComponent, CallsWithoutAnOpenPictureReportNothing) {
    DicomClient client;
    ASSERT_TRUE(client);
    auto* object = client.get();
    // Asks all three getters, since each has its own way of saying that there is no picture: a
    // zero width, a zero size and a zero result. The buffer starts as zeros, so a call that
    // reports failure but still writes a nonzero byte is noticed too.
    const auto expectNothing = [&](const char* when) {
        EXPECT_EQ(client.Info().biWidth, 0) << when;
        EXPECT_EQ(client.PixelDataSize(), 0u) << when;
        uint8_t buffer[16] = {};
        EXPECT_EQ(imageio3::CallSlot<dicom::GetPixelDataFn>(object, dicom::kGetPixelData, buffer), 0) << when;
        EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](uint8_t b) { return b == 0; })) << when;
    };
    expectNothing("before any OpenDicom");
    // The answer is in the low byte of the result, hence the mask; the other bits are not part of
    // it.
    EXPECT_EQ(imageio3::CallSlot<dicom::OpenDicomFn>(object, dicom::kOpenDicom, nullptr) & 0xff, 0u);
    expectNothing("after OpenDicom(null)");

    // A picture has to be open here. Otherwise the three calls would return 0 for want of a
    // picture, and the null arguments would go untested.
    ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom/MR_small.dcm")));
    EXPECT_EQ(imageio3::CallSlot<dicom::GetDicomInfoFn>(object, dicom::kGetDicomInfo, nullptr), 0);
    EXPECT_EQ(imageio3::CallSlot<dicom::GetPixelDataSizeFn>(object, dicom::kGetPixelDataSize, nullptr), 0);
    EXPECT_EQ(imageio3::CallSlot<dicom::GetPixelDataFn>(object, dicom::kGetPixelData, nullptr), 0);
    // The failed call must also drop the picture opened above; without that, the getters would go
    // on describing MR_small.dcm.
    EXPECT_FALSE(client.Open(DicomCorpusFile("pydicom/rtplan.dcm")));
    expectNothing("after a failed OpenDicom");
}

// A width of 3 gives 9 pixel bytes and 3 zero bytes per row.
TEST(DicomComponent, RowsArePaddedToFourBytesTopRowFirst) {
    const auto picture = DecodeDicom(DicomCorpusFile("pydicom/SC_rgb_small_odd_big_endian.dcm"));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 3);
    ASSERT_EQ(picture->height, 3);
    // Three rows of 12 bytes, so byte x of row y is at y * 12 + x and the padding is at x = 9 to
    // 11.
    ASSERT_EQ(picture->pixelDataSize, 36u);
    for (int y = 0; y < 3; ++y)
        for (int x = 9; x < 12; ++x) EXPECT_EQ(picture->rows[y * 12 + x], 0) << "row " << y;
}

// The same picture marked MONOCHROME1 comes out as its negative (DCMTK inverts
// before its rounding to 8 bits, hence the tolerance of one).
TEST(DicomComponent, Monochrome1IsInverted) {
    TempDir folder;
    const auto source = DicomCorpusFile("pydicom/MR_small.dcm");
    // Both words have 11 characters, so the replacement moves nothing in the file and the stored
    // lengths stay true.
    WriteReplacedText(source, "MONOCHROME2", "MONOCHROME1", folder / "inverted.dcm");
    const auto normal = DecodeDicom(source);
    const auto inverted = DecodeDicom(folder / "inverted.dcm");
    ASSERT_TRUE(normal && inverted);
    ASSERT_EQ(normal->rows.size(), inverted->rows.size());
    const size_t used = static_cast<size_t>(normal->width) * 3;
    for (size_t i = 0; i < normal->rows.size(); ++i) {
        // Padding is zero in both pictures, so the negative rule would fail on it: 0 against an
        // expected 255. The remainder is the position within the row, and positions from `used` on
        // are padding.
        if (i % normal->rowBytes() >= used) continue;
        ASSERT_NEAR(inverted->rows[i], 255 - normal->rows[i], 1) << "byte " << i;
    }
}

// Without a window in the file the picture spans black to white (min-max).
TEST(DicomComponent, MonochromeWithoutWindowUsesTheFullRange) {
    const auto picture = DecodeDicom(DicomCorpusFile("pydicom/CT_small.dcm"));
    ASSERT_TRUE(picture);
    const auto [low, high] = std::minmax_element(picture->rows.begin(), picture->rows.end());
    EXPECT_EQ(*low, 0);
    EXPECT_EQ(*high, 255);
}

// A named way to make one damaged file. `make` is a plain function pointer, so the lambdas in the
// table can't capture anything; all they get is the path to write to.
struct BadInput {
    const char* name;
    void (*make)(const std::filesystem::path& target);
};

// Writes a copy of a corpus file to `target` with one 16-bit value of group 0x0028 changed, the
// group that describes the image: 0x0010 is the rows, 0x0011 the columns, 0x0100 the bits
// allocated. The pixel data stays as it was, so the header no longer matches it.
void Patch(const char* file, uint16_t element, uint16_t value, const std::filesystem::path& target) {
    WritePatchedUs(DicomCorpusFile(file), 0x0028, element, value, target);
}

// Header lies and damaged files: OpenDicom either refuses them or reports a
// picture whose every call stays inside its buffers.
const BadInput kBadInputs[] = {
    {"empty file", [](const auto& t) { WriteFile(t, {}); }},
    {"not DICOM", [](const auto& t) { WriteFile(t, std::vector<uint8_t>(4096, 0x41)); }},
    {"a JPEG file", [](const auto& t) { WriteFile(t, ReadFile(CorpusDir() / "jpeg" / "pillow" / "app13.jpg")); }},
    {"rows 0", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0010, 0, t); }},
    {"columns 0", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0011, 0, t); }},
    {"rows beyond the pixel data", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0010, 4000, t); }},
    {"bits allocated 0", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0100, 0, t); }},
    {"bits allocated 64", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0100, 64, t); }},
    {"bits stored above allocated", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0101, 40, t); }},
    {"high bit 200", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0102, 200, t); }},
    {"three samples of grey data", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0002, 3, t); }},
    {"samples per pixel 0", [](const auto& t) { Patch("pydicom/CT_small.dcm", 0x0002, 0, t); }},
    {"planar configuration 7", [](const auto& t) { Patch("pydicom-data/color-px.dcm", 0x0006, 7, t); }},
    {"JPEG frame claiming 65535 rows", [](const auto& t) { Patch("pydicom/JPEG-lossy.dcm", 0x0010, 65535, t); }},
    {"RLE frame claiming 65535 columns", [](const auto& t) { Patch("pydicom/SC_rgb_rle.dcm", 0x0011, 65535, t); }},
    {"JPEG-LS frame claiming 300 rows", [](const auto& t) { Patch("pydicom/SC_rgb_jls_lossy_line.dcm", 0x0010, 300, t); }},
    {"JPEG 2000 frame claiming 65535 rows", [](const auto& t) { Patch("pydicom-data/693_J2KR.dcm", 0x0010, 65535, t); }},
    {"JPEG 2000 frame of 8 bits allocated", [](const auto& t) { Patch("pydicom/JPEG2000.dcm", 0x0100, 8, t); }},
    {"truncated in the header", [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom/CT_small.dcm"), 700, t); }},
    {"truncated in the pixels", [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom/CT_small.dcm"), 20000, t); }},
    {"truncated JPEG frame", [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom/JPGExtended.dcm"), 9000, t); }},
    {"truncated RLE frame", [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom/SC_rgb_rle.dcm"), 3000, t); }},
    {"truncated JPEG-LS frame", [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom-data/JLSL_RGB_ILV0.dcm"), 20000, t); }},
    {"truncated JPEG 2000 frame", [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom-data/693_J2KR.dcm"), 60000, t); }},
    {"truncated HTJ2K frame", [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom-data/HTJ2K_08_RGB.dcm"), 100000, t); }},
    {"JPEG 2000 frames without an offset table, cut short",
     [](const auto& t) { WriteTruncated(DicomCorpusFile("pydicom-data/liver_j2k.dcm"), 7000, t); }},
};

TEST(DicomComponent, BadInputFailsCleanlyOrStaysInsideItsBuffers) {
    TempDir folder;
    for (const auto& input : kBadInputs) {
        SCOPED_TRACE(input.name);
        const auto path = folder / "bad.dcm";
        // Every case writes to the same path, so `make` has to replace what the case before it
        // left there.
        input.make(path);
        const auto picture = DecodeDicom(path);
        // A refusal is a good outcome for any entry in the table. The checks below apply to files
        // that DCMTK still makes a picture of.
        if (!picture) continue;
        EXPECT_GT(picture->width, 0);
        EXPECT_GT(picture->height, 0);
        // The reported size is what a caller allocates, so it has to be exactly the padded row
        // length times the height, even when the header lied about either.
        EXPECT_EQ(picture->pixelDataSize, picture->rowBytes() * static_cast<size_t>(picture->height));
    }
}

// Refusals that do not depend on what DCMTK makes of a file.
TEST(DicomComponent, OpenDicomRefusesWhatIsNoPicture) {
    TempDir folder;
    Patch("pydicom/CT_small.dcm", 0x0010, 0, folder / "rows0.dcm");
    Patch("pydicom/CT_small.dcm", 0x0011, 0, folder / "columns0.dcm");
    // 65535 columns make 196608-byte rows: 21846 of them no longer fit in 32 bits.
    Patch("pydicom/JPEG-lossy.dcm", 0x0011, 65535, folder / "wide.dcm");
    // Patches the copy that already has 65535 columns, so huge.dcm carries both values. With 21845
    // rows the size would be 4294901760 bytes, which still fits in 32 bits; one row more makes it
    // 4295098368, past the limit of 4294967295.
    WritePatchedUs(folder / "wide.dcm", 0x0028, 0x0010, 21846, folder / "huge.dcm");
    DicomClient client;
    ASSERT_TRUE(client);
    for (const auto& path : {(folder / "missing.dcm").string(), std::string(), folder.path().string(),
                             (folder / "rows0.dcm").string(), (folder / "columns0.dcm").string()})
        EXPECT_FALSE(client.Open(path)) << path;

    // Refused from the header, before DCMTK sets aside gigabytes for the frame.
    const long peakBefore = system::PeakResidentKilobytes();
    EXPECT_FALSE(client.Open((folder / "huge.dcm").string()));
    // The peak never falls, so the difference is how far this one call pushed it up. The limit is
    // 256 MiB in kilobytes, far below the 4 GiB that the header asks for.
    EXPECT_LT(system::PeakResidentKilobytes() - peakBefore, 256 * 1024);
}

// The last release unloads the module as the family protocol counts it, yet
// it stays in the process, and DCMTK with it: later operations load neither
// again, nor DCMTK's data dictionary.
TEST(DicomComponent, TheModuleAndDcmtkStayLoadedAfterTheLastRelease) {
    const platform::Counters before = platform::ReadCounters();
    {
        DicomClient client;
        ASSERT_TRUE(client);
        ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom/MR_small.dcm")));
    }
    // `client` went out of scope just above, so its release is already in these counters.
    const platform::Counters after = platform::ReadCounters();
    EXPECT_EQ(after.moduleLoads - before.moduleLoads, 1u);
    // The counter records the unload that the protocol asks for, while the two checks below look
    // at what the process really holds. Both must be true at once: one unload counted, and the
    // libraries still resident.
    EXPECT_EQ(after.moduleUnloads - before.moduleUnloads, 1u);
    EXPECT_TRUE(ResidentInProcess(LibDir() / (std::string("dicomio3") + kModuleSuffix)));
    EXPECT_TRUE(ResidentInProcess(IMAGEIO3_TEST_DCMDATA_SONAME));
}

// Each cycle loads and releases the module; the decoders must be there every
// time and nothing may pile up.
TEST(DicomComponent, LoadingAndUnloadingRepeatedlyKeepsEveryDecoder) {
    const char* const files[] = {"pydicom/JPGExtended.dcm", "pydicom-data/JLSL_RGB_ILV0.dcm",
                                 "pydicom/SC_rgb_rle.dcm", "pydicom-data/OBXXXX1A.dcm"};
    for (int cycle = 0; cycle < 20; ++cycle) {
        // Created inside the loop so that it is destroyed at the end of each pass; moved outside,
        // the test would load the module once and prove nothing about reloading.
        DicomClient client;
        ASSERT_TRUE(client);
        for (const char* file : files) ASSERT_TRUE(client.Open(DicomCorpusFile(file))) << file << ", cycle " << cycle;
    }
}

// The first use races from several threads; each must find the decoders ready.
TEST(DicomComponent, FirstUseFromManyThreadsAtOnce) {
    const auto expected = DecodeDicom(DicomCorpusFile("pydicom/SC_rgb_jls_lossy_line.dcm"));
    ASSERT_TRUE(expected);
    // Set once here, before the threads start, and alive until they have all been joined, because
    // each of them loads the module by its file name.
    ScopedSearchPath search(LibDir());
    constexpr int kThreads = 8;
    // Has its full size before any thread starts. Each thread then writes to its own element, so
    // no lock is needed and the outer vector never moves.
    std::vector<std::vector<uint8_t>> results(kThreads);
    {
        // The jthreads join when this vector is destroyed at the end of the block, so `results` is
        // complete before it is read below.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&results, i] {
                // Each thread loads a component of its own; what they share is the module and the
                // decoders behind it.
                imageio3::ComponentRef component = imageio3::ComponentRef::Load(dicom::kFile);
                // Odd threads open the JPEG-LS file and even ones the RLE file, so two decoders
                // are wanted at the same time. The string isn't const because OpenDicom takes the
                // pointer from the non-const data().
                std::string path = DicomCorpusFile(i % 2 ? "pydicom/SC_rgb_jls_lossy_line.dcm"
                                                          : "pydicom/SC_rgb_rle.dcm")
                                       .string();
                // A thread that fails leaves its result empty, and the comparison after the join
                // reports it with the thread's number.
                if (!component || !(component.Call<dicom::OpenDicomFn>(dicom::kOpenDicom, path.data()) & 0xff))
                    return;
                uint32_t size = 0;
                component.Call<dicom::GetPixelDataSizeFn>(dicom::kGetPixelDataSize, &size);
                // The buffer must have the reported size before GetPixelData is called, since that
                // call is given no length.
                results[i].resize(size);
                component.Call<dicom::GetPixelDataFn>(dicom::kGetPixelData, static_cast<void*>(results[i].data()));
            });
    }
    const auto rle = DecodeDicom(DicomCorpusFile("pydicom/SC_rgb_rle.dcm"));
    ASSERT_TRUE(rle);
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], i % 2 ? expected->rows : rle->rows) << "thread " << i;
}

}  // namespace
}  // namespace testsupport
