// Read: its checks, the delivery-mode table, loading per read and the EXIF hand-out.
#include <cstring>

#include "delivery/deliveries.h"
#include "rasters.h"
#include "read_fixture.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;
using doubles::PatternByte;

// Drives Open and Read against the sibling doubles and judges them by the return value, the error
// code, the calls the doubles recorded and the bytes left in the host's memory. ReadTest covers
// the pixels and ExifTest the record, both on the fixture's component and its 5 x 3 picture. A
// Read needs a document, so the picture is opened first, and a test that changes its size or path
// does so before that. Rasters and records are mostly filled with a marker value beforehand, which
// tells an untouched byte from a written one.
class ReadTest : public deliverytest::ReadFixture {};

TEST_F(ReadTest, ChecksComeBeforeAnyLoad) {
    Raster host(kWidth, kHeight, kStride, 24, 0);
    EXPECT_EQ(ReadWith(0, 0, &host.desc, nullptr), 0);
    EXPECT_EQ(io_->errorCode(), kErrorNoDocument);

    ASSERT_EQ(OpenPicture(), 1);
    EXPECT_EQ(io_->errorCode(), kErrorNoDocument) << "a later Open keeps the code";
    ReadRequest request{};
    // Goes through the slot directly because ReadWith passes a fixed 1 for this argument; the 2 is
    // refused with kErrorMode.
    EXPECT_EQ(CallSlot<ReadFn>(io_.get(), kSlotRead, &request, int32_t{2}, &host.desc, nullptr, int32_t{0}), 0);
    EXPECT_EQ(io_->errorCode(), kErrorMode);

    // 6 is the first value past the modes 0 to 5. The code remains the one left by the call above.
    for (uint8_t mode : {6, 9, 255}) EXPECT_EQ(ReadWith(mode, 0, &host.desc, nullptr), 0);
    EXPECT_EQ(io_->errorCode(), kErrorMode) << "a delivery mode out of range sets no code";
    EXPECT_EQ(Loads(), 0u);
}

TEST_F(ReadTest, EveryReadLoadsAgainAndANullRasterOnlyLoads) {
    ASSERT_EQ(OpenPicture(), 1);
    // A descriptor without bits is accepted by all six modes and loads the picture, but nothing
    // reaches the resampler. A null descriptor, tried last, is refused.
    ImageDesc noBits{0, kWidth, kHeight, kStride, 1, 24, nullptr};
    for (uint8_t mode = 0; mode <= 5; ++mode) EXPECT_EQ(ReadWith(mode, 0, &noBits, nullptr), 1) << int{mode};
    EXPECT_EQ(Loads(), 6u);
    EXPECT_TRUE(resampler_.CallsOf(siblings::resample::kResample).empty());
    EXPECT_EQ(ReadWith(0, 0, nullptr, nullptr), 0);
}

TEST_F(ReadTest, AsIsCopyKeepsTheHostRowEndsAndRefusesASmallerRaster) {
    ASSERT_EQ(OpenPicture(), 1);
    Raster host(kWidth, kHeight, kStride, 24, 0xEE);
    ASSERT_EQ(ReadWith(0, 0, &host.desc, nullptr), 1);
    for (int y = 0; y < kHeight; ++y) {
        // The 15 colour bytes of a row come from the document unchanged; the next loop checks that
        // byte 15, past the last pixel, keeps the host's value.
        for (int k = 0; k < kWidth * 3; ++k) ASSERT_EQ(host.bytes[y * kStride + k], PatternByte(0, y, k));
        for (int k = kWidth * 3; k < kStride; ++k) ASSERT_EQ(host.bytes[y * kStride + k], 0xEE);
    }

    struct Small {
        int32_t width, height, stride;
    };
    // Each case is one short in a single measure: 4 columns, 2 rows, or a stride of 14 where 5
    // pixels need 15 bytes.
    for (const Small s : {Small{kWidth - 1, kHeight, kStride}, Small{kWidth, kHeight - 1, kStride},
                          Small{kWidth, kHeight, kWidth * 3 - 1}}) {
        // The buffer keeps its full size and only the descriptor shrinks, so a partial copy would
        // land inside the vector and show in the comparison.
        Raster small(kWidth, kHeight, kStride, 24, 0xEE);
        small.desc.width = s.width;
        small.desc.height = s.height;
        small.desc.stride = s.stride;
        EXPECT_EQ(ReadWith(0, 0, &small.desc, nullptr), 0);
        EXPECT_EQ(small.bytes, std::vector<uint8_t>(small.bytes.size(), 0xEE));
    }
}

// A sibling reporting a side of 0 opens with that size; every delivery then
// succeeds: nothing to copy as is, white for fit and fill.
TEST_F(ReadTest, AnEmptyPictureOpensWithItsSizeAndDeliversNoPixels) {
    graphic_.control().width = 0;
    OpenRequest request{};
    request.size = sizeof request;
    ImageDesc header{};
    ASSERT_EQ(CallSlot<OpenFn>(io_.get(), kSlotOpen, path_.string().c_str(), &request, int32_t{1}, &header), 1);
    EXPECT_EQ(header.width, 0);
    EXPECT_EQ(header.height, kHeight);
    EXPECT_EQ(header.stride, 0);
    for (uint8_t mode = 0; mode <= 5; ++mode) {
        Raster host(kWidth, kHeight, kStride, 24, 0xEE);
        ASSERT_EQ(ReadWith(mode, 0, &host.desc, nullptr), 1) << int{mode};
        // Modes 1, 2, 4 and 5 paint the whole raster white, row-end bytes included, since the
        // entire vector is compared. Modes 0 and 3 leave it alone.
        const bool resampled = mode != 0 && mode != 3;
        EXPECT_EQ(host.bytes, std::vector<uint8_t>(host.bytes.size(), resampled ? 0xFF : 0xEE)) << int{mode};
    }
    EXPECT_TRUE(resampler_.CallsOf(siblings::resample::kResample).empty());
}

TEST_F(ReadTest, ResamplingModesFitAndFillThroughTheResampler) {
    graphic_.control().width = 40;
    graphic_.control().height = 20;
    ASSERT_EQ(OpenPicture(), 1);
    Raster host(20, 20, 60, 24, 0);
    // Fit: 20 x 10; fill: 40 x 20, cropped.
    struct Expected {
        uint8_t mode;
        int64_t width, height;
    };
    // Fit takes the smaller scale, min(20 / 40, 20 / 20) = 1/2, and fill the larger, which is 1.
    // The host is square, so turning the picture would change neither scale.
    for (const Expected e : {Expected{1, 20, 10}, Expected{2, 40, 20}, Expected{4, 20, 10}, Expected{5, 40, 20}}) {
        ASSERT_EQ(ReadWith(e.mode, 0, &host.desc, nullptr), 1);
        // The double keeps the calls of earlier modes, so the last one belongs to this read.
        const auto call = resampler_.CallsOf(siblings::resample::kSetTarget).back();
        EXPECT_EQ(call.args[0], e.width) << int{e.mode};
        EXPECT_EQ(call.args[1], e.height) << int{e.mode};
    }
    EXPECT_EQ(resampler_.control().liveObjects, 1) << "only the kept instance outlives the reads";
}

TEST_F(ReadTest, ShapeFilesAreDrawnAtTheResampledTargetOnly) {
    path_ = folder_ / "figure.shp";
    testsupport::WriteFile(path_, {1});
    // Lives in the test itself, as the other tests need no figure double, and has to exist before
    // the picture is opened and read.
    testsupport::DoubleModule figure(siblings::figure::kFile);
    ASSERT_EQ(OpenPicture(), 1);
    Raster host(50, 40, 150, 24, 0);
    ASSERT_EQ(ReadWith(1, 0, &host.desc, nullptr), 1);
    ASSERT_EQ(ReadWith(3, 0, &host.desc, nullptr), 1);
    // Each Read draws the figure anew, so the first draw belongs to mode 1 and the second to mode
    // 3.
    const auto draws = figure.CallsOf(siblings::figure::kDrawFigure);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].observed[0], 50);
    EXPECT_EQ(draws[0].observed[1], 40);
    EXPECT_EQ(draws[1].observed[0], 32) << "no fit target outside the resampling modes";
}

TEST_F(ReadTest, AdaptationWidensTo32BitsAndKeepsTheFourthBytes) {
    ASSERT_EQ(OpenPicture(), 1);
    Raster host(kWidth, kHeight, kWidth * 4, 32, 0xA5);
    // A plane is offered, but this picture brings no alpha values: both the plane and the fourth
    // bytes must come back as they were.
    Raster alpha(kWidth, kHeight, kWidth, 8, 0x11);
    ASSERT_EQ(ReadWith(3, 0, &host.desc, &alpha.desc), 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The pixel size has to be passed, because at() assumes 3 bytes.
            const uint8_t* p = host.at(x, y, 4);
            EXPECT_EQ(p[0], PatternByte(0, y, x * 3));
            EXPECT_EQ(p[2], PatternByte(0, y, x * 3 + 2));
            EXPECT_EQ(p[3], 0xA5);
        }
    EXPECT_EQ(alpha.bytes, std::vector<uint8_t>(alpha.bytes.size(), 0x11));
}

class ExifTest : public deliverytest::ReadFixture {
protected:
    ExifTest() {
        std::memset(&record_, 0xCC, sizeof record_);
        std::strcpy(script_.exif.make, "Canon");
        script_.exif.orientation = 6;
    }
    ExifRecord record_;
};

TEST_F(ExifTest, ExifOnlyRequestReadsTheFileWhateverTheDeliveryMode) {
    ASSERT_EQ(OpenPicture(), 1);
    // An EXIF-only request has nowhere to put its answer without a record and is refused.
    EXPECT_EQ(ReadWith(0, 2, nullptr, nullptr), 0);

    script_.decodeExif = 0;
    // Delivery mode 9 would be refused in a pixel read but is not looked at here. The Read returns
    // 1 even though the codec finds no EXIF; the record's exifResult tells that apart.
    ASSERT_EQ(ReadWith(9, 2, nullptr, &record_), 1);
    EXPECT_EQ(record_.exifResult, 0);
    EXPECT_EQ(record_.recordSize, 0xCCCCCCCCu) << "the host's size word is left alone";
    EXPECT_EQ(record_.reserved[0], 0xCC);
    EXPECT_EQ(script_.lastPath, path_.string());

    script_.decodeExif = 1;
    ASSERT_EQ(ReadWith(0, 2, nullptr, &record_), 1);
    EXPECT_EQ(record_.exifResult, 1);
    EXPECT_STREQ(reinterpret_cast<const JPGEXIFINFO*>(record_.info)->make, "Canon");
    EXPECT_EQ(Loads(), 0u) << "no pixels for an EXIF-only request";
    // The codec object made for an EXIF read must be gone once the Read returns.
    EXPECT_EQ(script_.objectsAlive, 0);
}

TEST_F(ExifTest, OtherExifModesHandOutTheBlockAfterADelivery) {
    ASSERT_EQ(OpenPicture(), 1);
    Raster host(kWidth, kHeight, kStride, 24, 0);
    // No EXIF read has happened yet, so the zeros that replace the 0xCC fill come from the
    // document's own block.
    ASSERT_EQ(ReadWith(0, 1, &host.desc, &record_), 1);
    EXPECT_EQ(record_.exifResult, 0) << "a new document's block is all zero";
    EXPECT_TRUE(std::all_of(record_.info, record_.info + sizeof record_.info, [](uint8_t b) { return b == 0; }));

    script_.decodeExif = 1;
    // Fills the document's block from the file; the next Read, with EXIF mode 7, hands out that
    // same block without going back to the codec.
    ASSERT_EQ(ReadWith(0, 2, nullptr, &record_), 1);
    std::memset(&record_, 0xCC, sizeof record_);
    ASSERT_EQ(ReadWith(0, 7, &host.desc, &record_), 1);
    EXPECT_EQ(record_.exifResult, 1);
    EXPECT_STREQ(reinterpret_cast<const JPGEXIFINFO*>(record_.info)->make, "Canon");
    EXPECT_EQ(script_.calls.size(), 1u) << "only the EXIF-only request reads the file";

    std::memset(&record_, 0xCC, sizeof record_);
    // A 1 x 1 raster cannot take the 5 x 3 picture, so the as-is copy fails and the Read ends
    // before the record is written.
    Raster tooSmall(1, 1, 4, 24, 0);
    EXPECT_EQ(ReadWith(0, 1, &tooSmall.desc, &record_), 0);
    EXPECT_EQ(record_.exifResult, 0xCC) << "no hand-out after a failed delivery";
}

}  // namespace
