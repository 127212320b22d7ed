// Read on a codec picture from the scripted codec: the alpha channel reaching the
// host through the as-is copy and the adaptation, and the thumbnail tried only by
// the resampling modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "component/image_io.h"
#include "rasters.h"
#include "scripted_codec.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;

// A 3 x 2 picture, 24 bits with an alpha plane, delivered bottom row first.
constexpr int32_t kWidth = 3;
constexpr int32_t kHeight = 2;
const std::vector<uint8_t> kTopRow = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<uint8_t> kBottomRow = {11, 12, 13, 14, 15, 16, 17, 18, 19};
const std::vector<uint8_t> kTopAlpha = {101, 102, 103};
const std::vector<uint8_t> kBottomAlpha = {111, 112, 113};

class ReadCodecTest : public testing::Test {
protected:
    ReadCodecTest() {
        BITMAPINFOHEADER& h = script_.info.bmiHeader;
        h.biSize = sizeof h;
        h.biWidth = kWidth;
        h.biHeight = kHeight;
        h.biPlanes = 1;
        h.biBitCount = 24;
        // The rows go in bottom first, as a DIB of positive height stores them. Each takes 9
        // colour bytes and 3 zero bytes, which makes the 12 of a row aligned to 4.
        for (const auto* row : {&kBottomRow, &kTopRow}) {
            script_.rows.insert(script_.rows.end(), row->begin(), row->end());
            script_.rows.resize(script_.rows.size() + 3);  // DIB rows of 12 bytes
        }
        // The alpha rows follow the same bottom-first order but are packed at 3 bytes a row,
        // without padding.
        script_.alpha = kBottomAlpha;
        script_.alpha.insert(script_.alpha.end(), kTopAlpha.begin(), kTopAlpha.end());
        // The file holds just the two bytes that begin a JPEG; the pixels the tests expect come
        // from the script.
        testsupport::WriteFile(path_, {0xFF, 0xD8});
        OpenRequest request{};
        request.size = sizeof request;
        // A fatal gtest assertion cannot be used in a constructor, so the result is kept and the
        // tests assert it first.
        opened_ = io_.Open(path_.string().c_str(), &request, 1, nullptr);
    }

    int32_t ReadWith(uint8_t deliveryMode, ImageDesc* raster, void* auxiliary = nullptr, uint8_t exifMode = 0) {
        ReadRequest request{};
        request.size = sizeof request;
        request.deliveryMode = deliveryMode;
        request.exifMode = exifMode;
        return CallSlot<ReadFn>(&io_, kSlotRead, &request, int32_t{1}, raster, auxiliary, int32_t{0});
    }

    testsupport::TempDir folder_;
    std::filesystem::path path_ = folder_ / "picture.jpg";
    testsupport::CodecScript script_;
    // Members are built in the order declared: script_ has to stand before io_, which is handed it
    // here and is destroyed before it.
    ImageIO io_{nullptr, testsupport::ScriptedServices(script_)};
    int32_t opened_ = 0;
};

// Copies the first count bytes of row y as stored in memory. A count below the stride leaves the
// row's end out; the caller keeps count within the raster.
std::vector<uint8_t> Row(const Raster& r, int y, int count) {
    return {r.bytes.begin() + y * r.desc.stride, r.bytes.begin() + y * r.desc.stride + count};
}

TEST_F(ReadCodecTest, AdaptationSplitsTheAlphaChannelIntoThePlane) {
    ASSERT_EQ(opened_, 1);
    Raster host(kWidth, kHeight, 10, 24, 0xEE);
    Raster alpha(kWidth, kHeight, 4, 8, 0xEE);
    ASSERT_EQ(ReadWith(3, &host.desc, &alpha.desc), 1);
    // Row 0 of the host is the top row although the codec gave the bottom one first, so the
    // delivery has to turn the rows over.
    EXPECT_EQ(Row(host, 0, 9), kTopRow);
    EXPECT_EQ(Row(host, 1, 9), kBottomRow);
    EXPECT_EQ(Row(alpha, 0, 3), kTopAlpha);
    EXPECT_EQ(Row(alpha, 1, 3), kBottomAlpha);
    // The plane's stride is 4 for 3 pixels, so byte 3 lies past the first row's pixels and must
    // keep its fill.
    EXPECT_EQ(alpha.bytes[3], 0xEE);
}

// One record serves as the alpha plane and the EXIF record: the adaptation reads
// its stride and bits, then the copy-out writes byte 4 and bytes 88 on.
TEST_F(ReadCodecTest, AdaptationAndExifShareOneRecord) {
    ASSERT_EQ(opened_, 1);
    script_.decodeExif = 1;
    std::strcpy(script_.exif.make, "Canon");
    ExifRecord record;
    std::memset(&record, 0xCC, sizeof record);
    ASSERT_EQ(ReadWith(0, nullptr, &record, 2), 1);  // the document's block now holds the record

    Raster alpha(kWidth, kHeight, 4, 8, 0xEE);
    // Wipes what the EXIF-only read left, so that a "Canon" found later can only come from the
    // second read.
    std::memset(&record, 0xCC, sizeof record);
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    // Only the stride and the bits pointer are made valid. The other descriptor fields stay 0xCC,
    // so an adaptation that relied on the plane's width or height would work with garbage.
    std::memcpy(bytes + offsetof(ImageDesc, stride), &alpha.desc.stride, sizeof alpha.desc.stride);
    std::memcpy(bytes + offsetof(ImageDesc, bits), &alpha.desc.bits, sizeof alpha.desc.bits);
    const ExifRecord before = record;
    Raster host(kWidth, kHeight, 10, 24, 0xEE);

    ASSERT_EQ(ReadWith(3, &host.desc, &record, 1), 1);
    EXPECT_EQ(Row(host, 0, 9), kTopRow);
    EXPECT_EQ(Row(alpha, 0, 3), kTopAlpha);
    EXPECT_EQ(Row(alpha, 1, 3), kBottomAlpha);
    EXPECT_EQ(record.exifResult, 1);
    EXPECT_STREQ(reinterpret_cast<const JPGEXIFINFO*>(record.info)->make, "Canon");
    EXPECT_EQ(std::memcmp(bytes, &before, offsetof(ExifRecord, exifResult)), 0) << "the size word stays";
    // Starts at byte 5 to step over the result byte at 4, which the copy-out has just changed, and
    // stops where info begins.
    EXPECT_EQ(std::memcmp(bytes + 5, reinterpret_cast<const uint8_t*>(&before) + 5, offsetof(ExifRecord, info) - 5),
              0)
        << "the plane's stride and bits stay";
}

TEST_F(ReadCodecTest, AsIsCopyGivesA32BitHostTheAlphaAndA24BitHostTheColours) {
    ASSERT_EQ(opened_, 1);
    Raster wide(kWidth, kHeight, 12, 32, 0xEE);
    ASSERT_EQ(ReadWith(0, &wide.desc), 1);
    // The fourth byte of each pixel is its alpha value: the first pixel 1, 2, 3 is followed by
    // 101.
    EXPECT_EQ(Row(wide, 0, 12), (std::vector<uint8_t>{1, 2, 3, 101, 4, 5, 6, 102, 7, 8, 9, 103}));

    Raster narrow(kWidth, kHeight, 10, 24, 0xEE);
    ASSERT_EQ(ReadWith(0, &narrow.desc), 1);
    // Ten bytes are compared, the nine of colour and the fill byte at the row's end, which must
    // survive.
    EXPECT_EQ(Row(narrow, 1, 10), (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE}));
}

TEST_F(ReadCodecTest, OnlyTheResamplingModesTryTheThumbnail) {
    ASSERT_EQ(opened_, 1);
    // With null bits a Read still loads the picture and returns 1, so the codec's calls can be
    // watched without a raster to fill.
    ImageDesc noBits{0, 30, 20, 90, 1, 24, nullptr};
    for (uint8_t mode = 0; mode <= 5; ++mode) {
        // The script gathers calls across reads; without the clear, a mode would be credited with
        // the thumbnail attempt of an earlier one.
        script_.calls.clear();
        ASSERT_EQ(ReadWith(mode, &noBits), 1) << int{mode};
        const bool tried = std::count(script_.calls.begin(), script_.calls.end(), "DecodeThumbnail") == 1;
        EXPECT_EQ(tried, mode != 0 && mode != 3) << int{mode};
    }
}

}  // namespace
