// In-memory encode and decode through the component's kept codec object.
#include <gtest/gtest.h>

#include <cstring>

#include "component/image_io.h"
#include "memory_slots.h"
#include "scripted_codec.h"
#include "test_raster.h"

namespace {

using namespace imageio3;
using testsupport::CodecScript;
using testsupport::ScriptedServices;
using writingtest::DecodeFromMemory;
using writingtest::EncodeToMemory;
using writingtest::TestRaster;

// Page allocations not yet released. The tests compare it with an earlier reading, so whatever was
// already live does not matter.
uint64_t LivePages() {
    const auto now = platform::ReadCounters();
    return now.pageAllocs - now.pageFrees;
}

class MemoryCoding : public testing::Test {
protected:
    // A decodable picture: `bitCount` bits, rows `rowBytes` apart holding Pattern bytes.
    void Script(int32_t width, int32_t height, uint16_t bitCount, size_t rowBytes) {
        // Starts from an empty header, so a colour table or colour count from an earlier picture
        // does not carry over.
        script_.info = BITMAPINFO{};
        script_.info.bmiHeader.biSize = 40;
        script_.info.bmiHeader.biWidth = width;
        script_.info.bmiHeader.biHeight = height;
        script_.info.bmiHeader.biPlanes = 1;
        script_.info.bmiHeader.biBitCount = bitCount;
        // A height of 0 or less gives no rows; the cast would otherwise turn a negative height
        // into a huge size.
        script_.rows.assign(rowBytes * static_cast<size_t>(height > 0 ? height : 0), 0);
        // Covers the padding at the end of each row as well, so padding that is copied by mistake
        // shows up in the result.
        for (size_t i = 0; i < script_.rows.size(); ++i)
            script_.rows[i] = writingtest::Pattern(9, static_cast<int64_t>(i / rowBytes), static_cast<int64_t>(i % rowBytes));
    }
    // The four bytes are only something to pass in; the picture that comes back is the one set up
    // in script_.
    int32_t Decode(ImageDesc** result) {
        const uint8_t data[4] = {1, 2, 3, 4};
        return DecodeFromMemory(&io_, data, sizeof data, 3, result);
    }
    int32_t Encode(uint8_t** out, int32_t* length, int32_t type, const ImageDesc* raster, int32_t quality) {
        return EncodeToMemory(&io_, out, length, type, raster, quality);
    }

    CodecScript script_;
    // Declared after script_, which ScriptedServices needs. The same object serves a whole test,
    // so the codec it keeps and the last decoded picture carry over from one call to the next.
    ImageIO io_{nullptr, ScriptedServices(script_)};
};

TEST_F(MemoryCoding, QualityIsTakenOnlyForJpegBetween1And100) {
    TestRaster raster(4, 2);
    // The order matters, because a quality that is not taken leaves the previous one in force: 0
    // and 101 keep the 100 of the first step. Only the low byte counts: 0x132 is 306 but gives
    // 0x32 = 50, and -1 gives 255, which is out of range and keeps the 1 before it.
    struct Step { int32_t type; int32_t quality; uint8_t expected; } const steps[] = {
        {3, 100, 100}, {3, 0, 100}, {3, 101, 100}, {1, 50, 100}, {4, 1, 100},
        {3, 0x132, 50}, {3, 1, 1}, {3, 255, 1}, {3, -1, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.type) + " / " + std::to_string(s.quality));
        uint8_t* out = nullptr;
        int32_t length = 0;
        ASSERT_EQ(Encode(&out, &length, s.type, &raster.desc, s.quality), 1);
        EXPECT_EQ(script_.lastQuality, s.expected);
        EXPECT_EQ(script_.encodedType, s.type);
    }
    // All nine calls share one codec object, which is why a quality lasts from step to step.
    EXPECT_EQ(script_.objectsCreated, 1);
}

TEST_F(MemoryCoding, EncodeHandsTheRasterOverUnchanged) {
    TestRaster raster(5, 2, 16);
    // An unusual result, to show that the encoder's return value is passed on as it is and not
    // turned into 1.
    script_.encodeImage = 5;
    uint8_t* out = nullptr;
    int32_t length = 0;
    EXPECT_EQ(Encode(&out, &length, 3, &raster.desc, 90), 5);
    // The 32 is the image size, two rows of 16 bytes.
    EXPECT_EQ(script_.encodedHeader.bmiHeader, writingtest::Header24(5, 2, 32));
    EXPECT_EQ(script_.encodedBits, raster.bytes);
    // The caller gets a pointer to the codec's own buffer, not a copy, and so does not own it.
    EXPECT_EQ(out, script_.encodedOutput.data());
    EXPECT_EQ(length, 3);
}

TEST_F(MemoryCoding, EncodeDescribesAnEvenStrideThroughTheImageSize) {
    TestRaster raster(2, 3);  // stride 6, not a DIB stride
    uint8_t* out = nullptr;
    int32_t length = 0;
    ASSERT_EQ(Encode(&out, &length, 1, &raster.desc, 0), 1);
    // 3 rows of 6 bytes. A DIB of this width would have rows of 8 and a size of 24, so the image
    // size is what tells the codec how far apart the rows are.
    EXPECT_EQ(script_.encodedHeader.bmiHeader.biSizeImage, 18u);
    EXPECT_EQ(script_.encodedBits, raster.bytes);
}

TEST_F(MemoryCoding, EncodeRefusesWhatItCannotDescribe) {
    TestRaster good(4, 2);
    // Each change is made to a fresh copy of a good descriptor. 11 is one less than the 4 * 3
    // bytes a row needs, and 0x40000000 rows of 12 bytes come to 0x300000000, more than 32 bits
    // hold.
    struct Case { const char* name; void (*change)(ImageDesc&); } const cases[] = {
        {"no pixels", [](ImageDesc& d) { d.bits = nullptr; }},
        {"width 0", [](ImageDesc& d) { d.width = 0; }},
        {"height 0", [](ImageDesc& d) { d.height = 0; }},
        {"stride too small", [](ImageDesc& d) { d.stride = 11; }},
        {"0 bits", [](ImageDesc& d) { d.bitsPerPixel = 0; }},
        {"48 bits", [](ImageDesc& d) { d.bitsPerPixel = 48; }},
        {"too large", [](ImageDesc& d) { d.height = 0x40000000; }},
    };
    uint8_t* out = nullptr;
    int32_t length = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDesc desc = good.desc;
        c.change(desc);
        EXPECT_EQ(Encode(&out, &length, 3, &desc, 100), 0);
    }
    EXPECT_EQ(Encode(&out, &length, 3, nullptr, 100), 0);
    EXPECT_EQ(Encode(nullptr, &length, 3, &good.desc, 100), 0);
    EXPECT_EQ(Encode(&out, nullptr, 3, &good.desc, 100), 0);
    // The refusal comes before the codec is used: nothing is encoded, and the quality of 100 is
    // not set either.
    EXPECT_EQ(std::count(script_.calls.begin(), script_.calls.end(), "EncodeImageMemory"), 0);
    EXPECT_EQ(script_.lastQuality, 0);
}

TEST_F(MemoryCoding, DecodeCopiesPixelBytesInDeliveryOrder) {
    // The source and result strides are rounded differently. 2 pixels take 6 bytes, which the
    // source pads to 8 and the result leaves at 6; 1 pixel takes 3, which becomes 4 in both.
    struct Case { int32_t width; size_t sourceStride; int32_t stride; } const cases[] = {
        {5, 16, 16}, {2, 8, 6}, {1, 4, 4},
    };
    const uint64_t livePages = LivePages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Script(c.width, 3, 24, c.sourceStride);
        ImageDesc* result = nullptr;
        ASSERT_EQ(Decode(&result), 1);
        // Stays at one across the three passes, because each decode replaces the picture kept from
        // the one before.
        ASSERT_EQ(LivePages() - livePages, 1u) << "the component keeps the result's raster, and only that";
        EXPECT_EQ(result->reserved, 0);
        EXPECT_EQ(result->width, c.width);
        EXPECT_EQ(result->height, 3);
        EXPECT_EQ(result->stride, c.stride);
        EXPECT_EQ(result->planes, 1);
        EXPECT_EQ(result->bitsPerPixel, 24);
        for (int row = 0; row < 3; ++row)
            for (int byte = 0; byte < c.stride; ++byte) {
                // Bytes past the last pixel must be 0, although the source padding there holds
                // pattern bytes.
                const uint8_t expected = byte < c.width * 3 ? script_.rows[row * c.sourceStride + static_cast<size_t>(byte)] : 0;
                ASSERT_EQ(result->bits[row * c.stride + byte], expected) << row << "/" << byte;
            }
    }
    // The codec is not asked to change its row order in either direction, so the rows are taken as
    // they arrive.
    EXPECT_EQ(std::count(script_.calls.begin(), script_.calls.end(), "SetTopDownBottomUp:1"), 0);
    EXPECT_EQ(std::count(script_.calls.begin(), script_.calls.end(), "SetTopDownBottomUp:0"), 0);
}

TEST_F(MemoryCoding, DecodeExpandsOtherDepthsTo24Bits) {
    // 8 bits, 3 wide: indexes 0, 1, 2 in the first row, 2, 1, 0 in the second.
    Script(3, 2, 8, 4);
    // Three indexes and one padding byte per row.
    script_.rows = {0, 1, 2, 0, 2, 1, 0, 0};
    script_.info.bmiHeader.biClrUsed = 3;
    const RGBQUAD colours[3] = {{1, 2, 3, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    std::memcpy(script_.info.bmiColors, colours, sizeof colours);
    ImageDesc* result = nullptr;
    ASSERT_EQ(Decode(&result), 1);
    EXPECT_EQ(result->bitsPerPixel, 24);
    // 3 * 3 = 9 rounded up to 10, so the second row is compared from byte 10 on.
    EXPECT_EQ(result->stride, 10);
    const uint8_t top[] = {1, 2, 3, 40, 50, 60, 70, 80, 90};
    const uint8_t bottom[] = {70, 80, 90, 40, 50, 60, 1, 2, 3};
    EXPECT_EQ(std::memcmp(result->bits, top, sizeof top), 0);
    EXPECT_EQ(std::memcmp(result->bits + 10, bottom, sizeof bottom), 0);

    // 32 bits: the fourth byte is dropped.
    Script(2, 1, 32, 8);
    // With two pixels in one row, a fourth byte that was not dropped would shift the second pixel.
    script_.rows = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(Decode(&result), 1);
    const uint8_t pixels[] = {1, 2, 3, 5, 6, 7};
    EXPECT_EQ(std::memcmp(result->bits, pixels, sizeof pixels), 0);
}

TEST_F(MemoryCoding, OnlyTheLastSuccessfulDecodeIsKept) {
    Script(5, 2, 24, 16);
    ImageDesc* first = nullptr;
    ASSERT_EQ(Decode(&first), 1);
    // Read after the first decode, so the differences below belong to the second one alone.
    const auto before = platform::ReadCounters();
    Script(2, 4, 24, 8);
    ImageDesc* second = nullptr;
    ASSERT_EQ(Decode(&second), 1);
    const auto after = platform::ReadCounters();
    // The new raster and the codec rows were allocated; those and the first raster released.
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, 2u);
    EXPECT_EQ(after.pageFrees - before.pageFrees, 2u);
    // From here on only second may be read; the raster behind first has been released.
    EXPECT_EQ(second->width, 2);
    EXPECT_EQ(second->height, 4);
}

TEST_F(MemoryCoding, AFailedDecodeKeepsTheFirstResultAndLeavesResultAlone) {
    Script(5, 2, 24, 16);
    ImageDesc* first = nullptr;
    ASSERT_EQ(Decode(&first), 1);
    // Two rows of 16 bytes, copied now so that the kept raster can be compared with them after
    // each failure.
    const std::vector<uint8_t> firstPixels(first->bits, first->bits + 32);
    const uint64_t livePages = LivePages();

    struct Case { const char* name; void (*change)(CodecScript&); } const cases[] = {
        {"codec refuses", [](CodecScript& s) { s.decodeImage = 0; }},
        {"no header", [](CodecScript& s) { s.getBitmapInfo = 0; }},
        {"height 0", [](CodecScript& s) { s.info.bmiHeader.biHeight = 0; }},
        {"height -2", [](CodecScript& s) { s.info.bmiHeader.biHeight = -2; }},
        {"width 0", [](CodecScript& s) { s.info.bmiHeader.biWidth = 0; }},
        {"depth 0", [](CodecScript& s) { s.info.bmiHeader.biBitCount = 0; }},
        {"depth 48", [](CodecScript& s) { s.info.bmiHeader.biBitCount = 48; }},
        {"fewer rows than the header", [](CodecScript& s) { s.rows.resize(s.rows.size() - 1); }},
        {"rows not delivered", [](CodecScript& s) { s.getImgBitsBuffer = 0; }},
        {"larger than 32 bits", [](CodecScript& s) { s.info.bmiHeader.biHeight = 0x10000000; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(3, 2, 24, 12);
        c.change(script_);
        ImageDesc sentinel{};
        // Points at a local object, so a result pointer that was written, even with null, no
        // longer equals its address.
        ImageDesc* result = &sentinel;
        EXPECT_EQ(Decode(&result), 0);
        EXPECT_EQ(result, &sentinel);
        ASSERT_EQ(LivePages(), livePages) << "the first raster is kept";
        // A failed decode must not touch the earlier picture: a caller may go on using the pointer
        // it was given before.
        EXPECT_EQ(first->width, 5);
        EXPECT_EQ(std::vector<uint8_t>(first->bits, first->bits + 32), firstPixels);
    }
    ImageDesc* result = first;
    // Missing data and a missing result pointer are refused as well, with the other arguments
    // usable.
    EXPECT_EQ(DecodeFromMemory(&io_, nullptr, 4, 3, &result), 0);
    EXPECT_EQ(DecodeFromMemory(&io_, firstPixels.data(), 4, 3, nullptr), 0);
}

// Through the real codec: the bytes EncodeToMemory hands out decode as they are,
// on the same codec object that holds them, and are still there afterwards.
TEST(MemoryCodingRealCodec, TheEncodedBytesDecodeAndOutliveTheDecode) {
    // Unlike the fixture, this uses the default services, so the picture is really encoded and
    // decoded.
    ImageIO io(nullptr, Services::Default());
    TestRaster raster(6, 4);
    uint8_t* out = nullptr;
    int32_t length = 0;
    ASSERT_EQ(EncodeToMemory(&io, &out, &length, 3, &raster.desc, 100), 1);
    ASSERT_GT(length, 0);
    // A copy, because out points at memory that the codec object still holds during the decodes
    // below.
    const std::vector<uint8_t> encoded(out, out + length);

    ImageDesc* first = nullptr;
    // The input is the codec's own output buffer. A decode that cleared or reused that buffer too
    // early would destroy what it is reading.
    ASSERT_EQ(DecodeFromMemory(&io, out, static_cast<uint32_t>(length), 3, &first), 1);
    EXPECT_EQ(first->width, 6);
    EXPECT_EQ(first->height, 4);
    // Copied because the second decode replaces the first picture. The two decodes are compared
    // with each other and not with the raster, as JPEG does not keep pixels exactly.
    const std::vector<uint8_t> firstPixels(first->bits, first->bits + first->stride * first->height);
    EXPECT_EQ(std::vector<uint8_t>(out, out + length), encoded) << "the decode left the encoded bytes alone";

    ImageDesc* second = nullptr;
    ASSERT_EQ(DecodeFromMemory(&io, out, static_cast<uint32_t>(length), 3, &second), 1);
    EXPECT_EQ(std::vector<uint8_t>(second->bits, second->bits + second->stride * second->height), firstPixels);
}

TEST(MemoryCodingNoCodec, BothOperationsFailWithoutACodecObject) {
    // The factory returns a null pointer, so both operations must notice that there is no codec
    // before they use it.
    ImageIO io(nullptr, Services{[] { return std::unique_ptr<CodecImage>(); }});
    TestRaster raster(2, 2);
    const uint64_t livePages = LivePages();
    uint8_t* out = nullptr;
    int32_t length = 0;
    EXPECT_EQ(EncodeToMemory(&io, &out, &length, 3, &raster.desc, 90), 0);
    ImageDesc* result = nullptr;
    EXPECT_EQ(DecodeFromMemory(&io, raster.bytes.data(), 4, 3, &result), 0);
    // The pointer keeps the value it had before the call, as with other failed decodes.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(LivePages(), livePages) << "no result kept";
}

}  // namespace
