/*
 * Checks full loads through a scripted codec: row order, depth conversion, alpha, the choice
 * between thumbnail and full picture, failures, and the lifetime of codec objects and page memory.
 * A test describes a picture in the script, loads it by a name whose extension can matter, and
 * then compares the descriptor, the pixels, the logged codec calls and the captured messages.
 * Allocation tests take differences of the platform counters, and injected failures depend on the
 * order in which a load allocates: header buffer first, then pixels. Tests that load twice under
 * one name reuse the same document.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec_fixture.h"
#include "raster/image_desc.h"

namespace {

using codectest::CodecDocument;
using codectest::Header;
using codectest::PixelAt;
using codectest::Rows;
using Bytes = std::vector<uint8_t>;

// Compared with the whole message list, so a second message fails a test just as a missing one
// does.
const std::vector<std::string> kCannotOpen{"Can not Open this File!"};

// A 24-bit picture whose DIB rows hold, for the row r in memory and column x,
// the bytes (r, x, 7).
void SetPicture24(testsupport::CodecScript& script, int32_t width, int32_t height) {
    // The header keeps the sign of the height, while the rows below are sized and filled by its
    // absolute value.
    script.info = Header(width, height, 24);
    const int64_t stride = imageio3::DibStride(width, 24);
    // The padding stays 0, which lets tests tell it from the 255 that the loader puts in the fill
    // byte of a 24-bit row.
    script.rows.assign(static_cast<size_t>(stride * std::abs(height)), 0);
    for (int32_t r = 0; r < std::abs(height); ++r)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &script.rows[static_cast<size_t>(r * stride + x * 3)];
            // Row and column wrap at 256, so in the 640-pixel picture column 300 holds 44; tests
            // that compare pixels use small sizes.
            p[0] = static_cast<uint8_t>(r);
            p[1] = static_cast<uint8_t>(x);
            p[2] = 7;
        }
}

TEST(CodecLoad, ExpandsToTwentyFourBitsBottomRowFirst) {
    CodecDocument d;
    SetPicture24(d.script, 5, 3);
    ASSERT_EQ(d.Load("a.jpg"), 1);
    const auto& desc = d.document().desc();
    EXPECT_EQ(desc.width, 5);
    EXPECT_EQ(desc.height, 3);
    EXPECT_EQ(desc.stride, 16);
    EXPECT_EQ(desc.bitsPerPixel, 24);
    EXPECT_EQ(desc.planes, 1);
    ASSERT_NE(desc.bits, nullptr);
    // Memory row 2 of 3 is the top of the picture, so its first byte is 2, and the bottom row at y
    // = 2 holds 0.
    EXPECT_EQ(PixelAt(desc, 0, 0), (Bytes{2, 0, 7})) << "the top row is the last row in memory";
    EXPECT_EQ(PixelAt(desc, 4, 2), (Bytes{0, 4, 7}));
    // Five pixels fill bytes 0 to 14 of a 16-byte row, and byte 15 must be 255 although the codec
    // delivered 0 there.
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(desc.bits[y * 16 + 15], 255) << "fill byte of row " << y;
    EXPECT_EQ(d.script.objectsAlive, 0);
    // The order matters as well as the set: row direction and alpha wish must be given before
    // GetImgBitsBuffer delivers the rows.
    const std::vector<std::string> calls{"DecodeImage",        "GetImgBitsBufSize", "GetBITMAPINFO",
                                         "SetTopDownBottomUp:1", "SetAlphaPlaneWanted:0", "GetImgBitsBuffer"};
    EXPECT_EQ(d.script.calls, calls);
    EXPECT_TRUE(d.messages.messages().empty());
}

// At a width that is a multiple of 4 the rows go straight into the raster; the
// picture and the codec calls are the same.
TEST(CodecLoad, RowsThatFitTheRasterArriveUpright) {
    // The heights cover a single row, even counts and an odd count whose middle row keeps its
    // place: at height 3, row 1 maps to 3 - 1 - 1 = 1.
    for (const int32_t height : {1, 2, 3, 4}) {
        SCOPED_TRACE(height);
        CodecDocument d;
        SetPicture24(d.script, 8, height);
        ASSERT_EQ(d.Load("a.jpg"), 1);
        const auto& desc = d.document().desc();
        EXPECT_EQ(desc.stride, 24);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(PixelAt(desc, x, y), (Bytes{static_cast<uint8_t>(height - 1 - y), static_cast<uint8_t>(x), 7}));
        EXPECT_EQ(d.script.objectsAlive, 0);
        const std::vector<std::string> calls{"DecodeImage",        "GetImgBitsBufSize", "GetBITMAPINFO",
                                             "SetTopDownBottomUp:1", "SetAlphaPlaneWanted:0", "GetImgBitsBuffer"};
        EXPECT_EQ(d.script.calls, calls);
    }
}

// Top-down headers describe rows that SetTopDownBottomUp(1) still delivers bottom row first.
TEST(CodecLoad, NegativeHeaderHeightGivesPositiveHeightSameRowOrder) {
    CodecDocument d;
    SetPicture24(d.script, 4, -3);
    ASSERT_EQ(d.Load("a.tif"), 1);
    // The header says -3, yet the document reports 3 and finds the top row last in memory, as it
    // does for a positive height.
    EXPECT_EQ(d.document().desc().height, 3);
    EXPECT_EQ(PixelAt(d.document().desc(), 1, 0), (Bytes{2, 1, 7}));
    EXPECT_EQ(PixelAt(d.document().desc(), 1, 2), (Bytes{0, 1, 7}));
}

struct PaletteCase {
    const char* name;
    uint16_t bitCount;
    Bytes row;      // one DIB row of a 5-pixel picture
    Bytes indexes;  // the colour-table indexes it holds
};

class PaletteRows : public testing::TestWithParam<PaletteCase> {};

// Five pixels: rows 8 bytes apart at 8 bits, 4 at 4 bits; document stride 16
// with its 16th byte left 255.
TEST_P(PaletteRows, FivePixelsWideKeepTheFillByte) {
    const PaletteCase& c = GetParam();
    CodecDocument d;
    d.script.info = Header(5, 2, c.bitCount);
    // All five colours are set at each depth; a lower depth reaches only the first entries, two of
    // them at 1 bit and four at 2 bits.
    codectest::SetColours(d.script.info, {{0, 1, 2}, {10, 11, 12}, {20, 21, 22}, {30, 31, 32}, {40, 41, 42}});
    const auto stride = static_cast<size_t>(imageio3::DibStride(5, c.bitCount));
    // Both rows are alike, so this test covers index unpacking and the fill byte, not the row
    // order.
    d.script.rows = Rows(stride, {c.row, c.row});
    ASSERT_EQ(d.Load("a.gif"), 1);
    const auto& desc = d.document().desc();
    EXPECT_EQ(desc.stride, 16);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            // Colour n is (10n, 10n + 1, 10n + 2), so index 3 must give 30, 31, 32, and a wrong
            // index shows in all three bytes.
            const auto i = static_cast<uint8_t>(10 * c.indexes[static_cast<size_t>(x)]);
            EXPECT_EQ(PixelAt(desc, x, y), (Bytes{i, uint8_t(i + 1), uint8_t(i + 2)})) << x << ", " << y;
        }
        EXPECT_EQ(desc.bits[y * 16 + 15], 255);
    }
}

// Packed indexes are read from the high bits down. At 2 bits, 0x1B is 00 01 10 11, which gives 0,
// 1, 2, 3, and the top of 0x40 gives the fifth index, 1. At 1 bit, 0x58 is 01011000, whose first
// five bits are 0, 1, 0, 1, 1.
INSTANTIATE_TEST_SUITE_P(Depths, PaletteRows,
                         testing::Values(PaletteCase{"eight", 8, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
                                         PaletteCase{"four", 4, {0x01, 0x23, 0x40}, {0, 1, 2, 3, 4}},
                                         PaletteCase{"two", 2, {0x1B, 0x40}, {0, 1, 2, 3, 1}},
                                         PaletteCase{"one", 1, {0x58}, {0, 1, 0, 1, 1}}),
                         codectest::CaseName());

TEST(CodecLoad, SixteenBitDataLoadsOnlyFromBmp) {
    struct Case {
        const char* path;
        int32_t result;
    };
    for (const Case& c : {Case{"a.bmp", 1}, Case{"a.tif", 0}, Case{"a.jpg", 0}, Case{"a.ico", 0}}) {
        CodecDocument d;
        d.script.info = Header(2, 1, 16, BI_BITFIELDS);
        codectest::SetMasks(d.script.info, 0xF800, 0x07E0, 0x001F);
        // Two little-endian words, 0xFFFF and 0x8410, which exactly fill a 4-byte DIB row.
        d.script.rows = {0xFF, 0xFF, 0x10, 0x84};
        ASSERT_EQ(d.Load(c.path), c.result) << c.path;
        if (c.result) {
            // Channels are shifted up without filling the low bits: five set bits give 31 x 8 =
            // 0xF8 and six give 63 x 4 = 0xFC. In 0x8410 the fields are 16, 32 and 16, each of
            // which becomes 0x80.
            EXPECT_EQ(PixelAt(d.document().desc(), 0, 0), (Bytes{0xF8, 0xFC, 0xF8}));
            EXPECT_EQ(PixelAt(d.document().desc(), 1, 0), (Bytes{0x80, 0x80, 0x80}));
        } else {
            EXPECT_EQ(d.document().desc().bits, nullptr) << c.path;
            EXPECT_EQ(d.document().desc().width, 2) << "the failed load still describes the picture";
        }
        EXPECT_TRUE(d.messages.messages().empty());
    }
}

TEST(CodecLoad, FailedExpansionsReleaseTheRaster) {
    struct Case {
        const char* name;
        uint16_t bitCount;
        uint32_t compression;
    };
    for (const Case& c : {Case{"16-bit run-length", 16, BI_RLE8}, Case{"12 bits", 12, BI_RGB}}) {
        CodecDocument d;
        SetPicture24(d.script, 4, 4);
        // The good load comes first so that the document owns a raster, and the failing load under
        // the same name must not leave it in the descriptor.
        ASSERT_EQ(d.Load("a.bmp"), 1);
        d.script.info = Header(4, 4, c.bitCount, c.compression);
        EXPECT_EQ(d.Load("a.bmp"), 0) << c.name;
        EXPECT_EQ(d.document().desc().bits, nullptr) << c.name;
    }
}

// A full decode is expected to give 640 x 480 and a kept thumbnail 160 x 120, so the flag alone
// settles the expected size.
struct ThumbnailCase {
    const char* name;
    uint32_t thumbnailMode;
    int32_t targetWidth, targetHeight;
    bool hasThumbnail;
    bool fullDecode;
};

class ThumbnailCheck : public testing::TestWithParam<ThumbnailCase> {};

// The thumbnail is 160 x 120, the full picture 640 x 480.
TEST_P(ThumbnailCheck, KeepsTheThumbnailUnlessItIsSmallerThanTheTarget) {
    const ThumbnailCase& c = GetParam();
    CodecDocument d;
    SetPicture24(d.script, 640, 480);
    codectest::SetThumbnail(d.script, 160, 120);
    // Set after SetThumbnail, which turns the flag on; in the other order the case without a
    // thumbnail would have one.
    d.script.hasThumbnail = c.hasThumbnail;
    imageio3::ImageDesc target{};
    target.width = c.targetWidth;
    target.height = c.targetHeight;
    ASSERT_EQ(d.Load("a.jpg", 0, c.thumbnailMode, &target), 1);
    // Any mode but 0 tries the thumbnail first, even when the file turns out to have none.
    EXPECT_EQ(d.Called("DecodeThumbnail"), c.thumbnailMode != 0);
    EXPECT_EQ(d.Called("DecodeImage"), c.fullDecode);
    EXPECT_EQ(d.document().desc().width, c.fullDecode ? 640 : 160);
    EXPECT_EQ(d.document().desc().height, c.fullDecode ? 480 : 120);
    // One object serves both steps: the full decode after a rejected or missing thumbnail must not
    // create another.
    EXPECT_EQ(d.script.objectsCreated, 1);
}

// Orientation does not count: a 100 x 150 target keeps the 160 x 120 thumbnail because 160 covers
// 150 and 120 covers 100. A target side of 161 is one more than the thumbnail's longest and forces
// the full decode. Modes 1, 2, 4 and 5 make this check, while mode 3 keeps the thumbnail even for
// 2000 x 2000.
INSTANTIATE_TEST_SUITE_P(
    Targets, ThumbnailCheck,
    testing::Values(ThumbnailCase{"taller_target_stays", 1, 100, 150, true, false},
                    ThumbnailCase{"wider_target_full", 1, 200, 100, true, true},
                    ThumbnailCase{"equal_sides_stay", 2, 120, 160, true, false},
                    ThumbnailCase{"same_size_stays", 4, 160, 120, true, false},
                    ThumbnailCase{"one_side_short_full", 5, 161, 100, true, true},
                    ThumbnailCase{"negative_target_full", 1, -1, 10, true, true},
                    ThumbnailCase{"mode_3_never_checks", 3, 2000, 2000, true, false},
                    ThumbnailCase{"mode_0_never_tries", 0, 10, 10, true, true},
                    ThumbnailCase{"no_thumbnail_full", 1, 10, 10, false, true}),
    codectest::CaseName());

// The size check needs the thumbnail's header; when the buffer for it cannot be
// had or the header cannot be read, the thumbnail stays, however small.
TEST(CodecLoad, ThumbnailStaysWhenItsHeaderCannotBeRead) {
    imageio3::ImageDesc target{};
    target.width = 1000;
    target.height = 1000;
    {
        CodecDocument d;
        SetPicture24(d.script, 640, 480);
        codectest::SetThumbnail(d.script, 160, 120);
        // Only the first allocation fails, the buffer of the size check. The load's own header
        // buffer comes later and succeeds, so the thumbnail is still described as 160 wide.
        platform::FailPageAllocation(0);
        ASSERT_EQ(d.Load("a.jpg", 0, 1, &target), 1);
        EXPECT_EQ(d.document().desc().width, 160);
        EXPECT_FALSE(d.Called("DecodeImage"));
    }
    {
        CodecDocument d;
        SetPicture24(d.script, 640, 480);
        codectest::SetThumbnail(d.script, 160, 120);
        // This failure lasts, so it stops the size check and later the load's own description,
        // which leaves the FAIL picture as the result.
        d.script.getBitmapInfo = 0;
        ASSERT_EQ(d.Load("a.jpg", 0, 1, &target), 1);
        EXPECT_FALSE(d.Called("DecodeImage"));
        EXPECT_FALSE(d.Called("DecodeImageHeader"));
        codectest::ExpectFailPictureSize(d.document().desc(), true);  // nor can the load describe it
    }
}

TEST(CodecLoad, WithoutTargetTheThumbnailStays) {
    CodecDocument d;
    SetPicture24(d.script, 640, 480);
    // At 16 x 12 nearly any target would be larger, so keeping the thumbnail shows that nothing
    // was compared.
    codectest::SetThumbnail(d.script, 16, 12);
    ASSERT_EQ(d.Load("a.jpg", 0, 1, nullptr), 1);
    EXPECT_EQ(d.document().desc().width, 16);
    EXPECT_FALSE(d.Called("DecodeImage"));
}

TEST(CodecLoad, FailedDecodesFailSilently) {
    struct Case {
        const char* name;
        uint32_t thumbnailMode;
        bool hasThumbnail;
    };
    imageio3::ImageDesc target{};
    target.width = 1000;
    target.height = 1000;
    // Three ways lead to the full decode that fails: mode 0 goes there directly, mode 1 finds no
    // thumbnail, and mode 2 rejects 16 x 12 against 1000 x 1000.
    for (const Case& c : {Case{"full decode", 0, true}, Case{"after a missing thumbnail", 1, false},
                          Case{"after a too small thumbnail", 2, true}}) {
        CodecDocument d;
        SetPicture24(d.script, 4, 4);
        d.script.decodeImage = 0;
        codectest::SetThumbnail(d.script, 16, 12);
        d.script.hasThumbnail = c.hasThumbnail;
        EXPECT_EQ(d.Load("a.jpg", 0, c.thumbnailMode, &target), 0) << c.name;
        EXPECT_TRUE(d.Called("DecodeImage")) << c.name;
        EXPECT_FALSE(d.Called("GetImgBitsBuffer")) << c.name;
        EXPECT_TRUE(d.messages.messages().empty()) << c.name;
    }
}

TEST(CodecLoad, NoCodecObjectFailsSilently) {
    CodecDocument d;
    d.services.createCodec = [] { return std::unique_ptr<CodecImage>(); };
    EXPECT_EQ(d.Load("a.jpg"), 0);
    EXPECT_TRUE(d.messages.messages().empty());
}

TEST(CodecLoad, UnreadableBitmapInfoOrBitsTellTheUser) {
    struct Case {
        const char* name;
        int getBitmapInfo, getImgBitsBuffer;
        int32_t keepAlpha;  // the two paths fetch the pixels each on their own
    };
    for (const Case& c : {Case{"bitmap info", 0, 1, 0}, Case{"bits, 24-bit load", 1, 0, 0},
                          Case{"bits, keepAlpha load", 1, 0, 1}}) {
        CodecDocument d;
        SetPicture24(d.script, 5, 4);
        // The decode itself succeeds in these cases; only what follows it fails, and that is what
        // brings the message. A failed decode stays silent.
        d.script.getBitmapInfo = c.getBitmapInfo;
        d.script.getImgBitsBuffer = c.getImgBitsBuffer;
        EXPECT_EQ(d.Load("a.jpg", c.keepAlpha), 0) << c.name;
        EXPECT_EQ(d.messages.messages(), kCannotOpen) << c.name;
        EXPECT_EQ(d.document().desc().bits, nullptr) << c.name;
    }
}

TEST(CodecLoad, MissingHeaderBufferIsTold) {
    CodecDocument d;
    SetPicture24(d.script, 4, 4);
    platform::FailPageAllocation(0);
    EXPECT_EQ(d.Load("a.jpg"), 0);
    EXPECT_EQ(d.messages.messages(), std::vector<std::string>{"This Image Info memory can't get!"});
    // The buffer must exist before the codec can fill it, so a failed allocation has to end the
    // load ahead of this call.
    EXPECT_FALSE(d.Called("GetBITMAPINFO"));
}

TEST(CodecLoad, MissingPixelMemoryFailsSilently) {
    struct Case { int32_t width; uint64_t skip; };
    // The rows go into the block that becomes the raster, whatever the width.
    for (const Case c : {Case{5, 1}, Case{4, 1}}) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", allocation " << c.skip);
        CodecDocument d;
        SetPicture24(d.script, c.width, 4);
        platform::FailPageAllocation(c.skip);
        EXPECT_EQ(d.Load("a.jpg"), 0);
        EXPECT_EQ(d.document().desc().bits, nullptr);
        EXPECT_TRUE(d.messages.messages().empty());
    }
}

// A picture the codec cannot describe, asked for a resampled delivery, shows the
// FAIL picture instead of an error.
TEST(CodecLoad, ThumbnailLoadWithoutBitmapInfoGivesTheFailPicture) {
    CodecDocument d;
    SetPicture24(d.script, 4, 4);
    d.script.getBitmapInfo = 0;
    imageio3::ImageDesc target{};
    target.width = 100;
    target.height = 100;
    // With thumbnail mode 0 the same codec failure gives result 0 and a message; the mode is what
    // turns it into a success here.
    ASSERT_EQ(d.Load("a.jpg", 0, 1, &target), 1);
    codectest::ExpectFailPictureSize(d.document().desc(), true);
    EXPECT_TRUE(d.messages.messages().empty());
}

// A header that describes no raster opened with the FAIL picture's size; a
// resampled delivery shows that picture, a plain load fails.
TEST(CodecLoad, ThumbnailLoadOfAHeaderThatOpensAsFailGivesTheFailPicture) {
    struct Case {
        int32_t width, height;
        uint16_t bitCount;
    };
    imageio3::ImageDesc target{};
    target.width = 100;
    target.height = 100;
    for (const Case& c : {Case{0, 10, 24}, Case{-5, 10, 24}, Case{10, 0, 24}, Case{10, INT_MIN, 24},
                          Case{100000, 100000, 24}, Case{INT_MAX, 1, 24}, Case{10, 10, 0}, Case{10, 10, 64}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bitCount);
        // These are the modes that compare a thumbnail with the target; modes 0 and 3 are left
        // out.
        for (const uint32_t thumbnailMode : {1u, 2u, 4u, 5u}) {
            CodecDocument d;
            d.script.info = Header(c.width, c.height, c.bitCount);
            ASSERT_EQ(d.ReadInfo("a.jpg", 0), 1);
            codectest::ExpectFailPictureSize(d.document().desc(), false);
            // The same document goes from a descriptor without pixels to one with them, and the
            // size announced by the header read must still hold.
            ASSERT_EQ(d.Load("a.jpg", 0, thumbnailMode, &target), 1) << thumbnailMode;
            codectest::ExpectFailPictureSize(d.document().desc(), true);
            EXPECT_FALSE(d.Called("GetImgBitsBuffer"));
            EXPECT_TRUE(d.messages.messages().empty());
        }
        // A fresh fixture, so the plain load is judged without a header read or an earlier load
        // before it.
        CodecDocument plain;
        plain.script.info = Header(c.width, c.height, c.bitCount);
        EXPECT_EQ(plain.Load("a.jpg"), 0);
    }
}

TEST(CodecLoad, KeepAlphaBuildsThirtyTwoBitsFromTheAlphaPlane) {
    CodecDocument d;
    SetPicture24(d.script, 3, 2);
    // The plane is packed at one byte per pixel with no row padding, unlike the DIB rows of this
    // picture, where 9 pixel bytes are padded to 12.
    d.script.alpha = {10, 11, 12, 20, 21, 22};  // row 0 first, as GetImgBitsBuffer delivers
    ASSERT_EQ(d.Load("a.tif", 1), 1);
    const auto& desc = d.document().desc();
    EXPECT_EQ(desc.bitsPerPixel, 32);
    EXPECT_EQ(desc.stride, 12);
    EXPECT_EQ(desc.planes, 1);
    // The top row is memory row 1, so its alpha starts at 1 x 3 + 0 = 3 in the plane, which holds
    // 20. Colour and alpha must be flipped together.
    EXPECT_EQ(PixelAt(desc, 0, 0), (Bytes{1, 0, 7, 20})) << "top row alpha from the last alpha-plane row";
    EXPECT_EQ(PixelAt(desc, 2, 0), (Bytes{1, 2, 7, 22}));
    EXPECT_EQ(PixelAt(desc, 1, 1), (Bytes{0, 1, 7, 11}));
}

// The DIB rows are given without padding; the expected row includes the document's own, so a wrong
// stride or fill value shows up.
struct KeptCase {
    const char* name;
    uint16_t bitCount;
    int32_t width;
    Bytes bottom, top;   // DIB rows as the codec delivers them
    bool withAlpha;      // an alpha plane the depth cannot carry
    int16_t expectedBits;
    int32_t expectedStride;
    Bytes topRow;        // what the document's top row holds, stride bytes
};

class KeepDepth : public testing::TestWithParam<KeptCase> {};

TEST_P(KeepDepth, KeepsTheDecodersPixels) {
    const KeptCase& c = GetParam();
    CodecDocument d;
    d.script.info = Header(c.width, 2, c.bitCount);
    // The colours must have no effect: a load that keeps the depth hands over indexes, not
    // looked-up pixels.
    codectest::SetColours(d.script.info, {{50, 50, 50}, {60, 60, 60}});
    // The bottom row comes first in memory, so the document's top row has to come from the second
    // one.
    d.script.rows = Rows(static_cast<size_t>(imageio3::DibStride(c.width, c.bitCount)), {c.bottom, c.top});
    if (c.withAlpha) d.script.alpha.assign(static_cast<size_t>(c.width) * 2, 200);
    ASSERT_EQ(d.Load("a.gif", 1), 1);
    const auto& desc = d.document().desc();
    EXPECT_EQ(desc.bitsPerPixel, c.expectedBits);
    EXPECT_EQ(desc.stride, c.expectedStride);
    EXPECT_EQ(Bytes(desc.bits, desc.bits + desc.stride), c.topRow) << "zero-filled, not 255, past the pixels";
}

// DIB padding is dropped and rows are rounded to an even size: three 24-bit pixels take 12 bytes
// from the codec but 10 in the document. Below 8 bits the indexes are spread one per byte while
// the depth is still reported as 1, 2 or 4. For example, 0x1B, 0xC0 at 2 bits gives 0, 1, 2, 3, 3
// and one zero of padding.
INSTANTIATE_TEST_SUITE_P(
    Depths, KeepDepth,
    testing::Values(
        KeptCase{"rgb24", 24, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, false, 24, 10,
                 {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        KeptCase{"bgrx32", 32, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, false, 32, 8,
                 {8, 7, 6, 5, 4, 3, 2, 1}},
        KeptCase{"words16", 16, 3, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, false, 16, 6, {6, 5, 4, 3, 2, 1}},
        KeptCase{"indexes8", 8, 3, {1, 2, 3}, {3, 2, 1}, false, 8, 4, {3, 2, 1, 0}},
        KeptCase{"alpha_needs_24_bits", 8, 3, {1, 2, 3}, {3, 2, 1}, true, 8, 4, {3, 2, 1, 0}},
        KeptCase{"bits1_one_index_per_byte", 1, 9, {0xFF, 0x80}, {0xA0, 0x80}, false, 1, 10,
                 {1, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        KeptCase{"bits2_one_index_per_byte", 2, 5, {0, 0}, {0x1B, 0xC0}, false, 2, 6, {0, 1, 2, 3, 3, 0}},
        KeptCase{"bits4_one_index_per_byte", 4, 3, {0, 0}, {0x12, 0x30}, false, 4, 4, {1, 2, 3, 0}}),
    codectest::CaseName());

TEST(CodecLoad, KeepAlphaRefusesDepthsItCannotLayOut) {
    CodecDocument d;
    d.script.info = Header(4, 4, 12);
    // 64 bytes are more than four 12-bit rows of 8 bytes need, so the refusal rests on the depth
    // and not on missing data.
    d.script.rows.assign(64, 1);
    EXPECT_EQ(d.Load("a.tif", 1), 0);
    EXPECT_EQ(d.document().desc().bits, nullptr);
}

// The header read's codec object, which has the file mapped and its header read,
// serves the load that follows and goes with it; a later load makes its own, and a
// document never loaded takes the kept one with it.
TEST(CodecLoad, TheFirstLoadUsesTheObjectTheHeaderReadKept) {
    CodecDocument d;
    SetPicture24(d.script, 5, 3);
    ASSERT_EQ(d.ReadInfo("a.jpg", 0), 1);
    ASSERT_EQ(d.Load("a.jpg"), 1);
    EXPECT_EQ(d.script.objectsCreated, 1);
    EXPECT_EQ(d.script.objectsAlive, 0);
    // The first two calls belong to the header read and the rest to the load, which asks for the
    // bitmap info again but does not repeat DecodeImageHeader.
    const std::vector<std::string> calls{"DecodeImageHeader",     "GetBITMAPINFO",          "DecodeImage",
                                         "GetImgBitsBufSize",     "GetBITMAPINFO",          "SetTopDownBottomUp:1",
                                         "SetAlphaPlaneWanted:0", "GetImgBitsBuffer"};
    EXPECT_EQ(d.script.calls, calls);
    ASSERT_EQ(d.Load("a.jpg"), 1);
    // The second load finds no kept object, creates its own and releases it before returning.
    EXPECT_EQ(d.script.objectsCreated, 2);
    EXPECT_EQ(d.script.objectsAlive, 0);

    CodecDocument unread;
    SetPicture24(unread.script, 5, 3);
    ASSERT_EQ(unread.ReadInfo("b.jpg", 0), 1);
    ASSERT_EQ(unread.ReadInfo("b.jpg", 0), 1);
    EXPECT_EQ(unread.script.objectsAlive, 1) << "a second header read replaces the kept object";
    // A new name makes the fixture replace its document, so b.jpg's object dies with its owner and
    // only the one for c.jpg remains.
    ASSERT_EQ(unread.ReadInfo("c.jpg", 0), 1);
    EXPECT_EQ(unread.script.objectsAlive, 1) << "the document of b.jpg took its object with it";
}

TEST(CodecLoad, TwoLoadsLeaveOneRaster) {
    CodecDocument d;
    SetPicture24(d.script, 8, 8);
    // Read before the first load, so the final difference covers both rasters and both header
    // buffers.
    const auto before = platform::ReadCounters();
    ASSERT_EQ(d.Load("a.jpg"), 1);
    SetPicture24(d.script, 5, 3);
    ASSERT_EQ(d.Load("a.jpg"), 1);
    const auto after = platform::ReadCounters();
    // Everything but one block must be returned: a first raster left behind by the second load
    // would make the difference 2.
    EXPECT_EQ(after.pageAllocs - after.pageFrees, before.pageAllocs - before.pageFrees + 1);
    EXPECT_EQ(d.document().desc().width, 5);
    EXPECT_EQ(PixelAt(d.document().desc(), 4, 0), (Bytes{2, 4, 7}));
}

struct LyingCase {
    const char* name;
    int32_t width, height;
    uint16_t bitCount;
    int32_t keepAlpha;
};

class LyingHeader : public testing::TestWithParam<LyingCase> {};

// Refused before anything is sized by them: result 0, no raster, no pixels asked for.
TEST_P(LyingHeader, IsRefusedBeforeAllocating) {
    const LyingCase& c = GetParam();
    CodecDocument d;
    SetPicture24(d.script, 4, 4);
    // A valid load first gives the document a raster, so the null check below also shows that the
    // refused load dropped it.
    ASSERT_EQ(d.Load("a.bmp"), 1);
    d.script.info = Header(c.width, c.height, c.bitCount);
    d.script.alpha.assign(16, 1);
    // Clears the calls of the valid load, which did fetch pixels; otherwise the check for
    // GetImgBitsBuffer would find that entry.
    d.script.calls.clear();
    const auto before = platform::ReadCounters();
    EXPECT_EQ(d.Load("a.bmp", c.keepAlpha), 0);
    EXPECT_EQ(d.document().desc().bits, nullptr);
    EXPECT_FALSE(d.Called("GetImgBitsBuffer"));
    const auto after = platform::ReadCounters();
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, 1u) << "only the header buffer";
    EXPECT_TRUE(d.messages.messages().empty());
}

// Some sizes go too far only in one form. A row of INT_MAX one-bit pixels is about 268 MB packed
// but over 6 GB at 24 bits. With keepAlpha, 40000 x 15000 pixels need 1,800,000,000 bytes at 24
// bits, which fits in 31 bits, but 2,400,000,000 once alpha makes them 32.
INSTANTIATE_TEST_SUITE_P(
    Headers, LyingHeader,
    testing::Values(LyingCase{"zero_width", 0, 4, 24, 0}, LyingCase{"negative_width", -4, 4, 24, 0},
                    LyingCase{"zero_height", 4, 0, 24, 0}, LyingCase{"min_height", 4, INT_MIN, 24, 0},
                    LyingCase{"raster_too_big", 50000, 50000, 24, 0},
                    LyingCase{"row_too_big", INT_MAX, 1, 1, 0},
                    LyingCase{"dib_rows_too_big", 600000000, 1, 32, 1},
                    LyingCase{"alpha_raster_too_big", 40000, 15000, 24, 1},
                    LyingCase{"no_depth", 4, 4, 0, 0}, LyingCase{"depth_above_32", 4, 4, 40, 1}),
    codectest::CaseName());

// The codec reports fewer bytes than its header's rows: the buffer is sized by
// the header, so every depth's rows stay inside it (the sanitizer build checks).
TEST(CodecLoad, ShortReportedBufferStaysInBounds) {
    for (uint16_t bitCount : {1, 2, 4, 8, 16, 24, 32}) {
        for (int32_t keepAlpha : {0, 1}) {
            CodecDocument d;
            // A width of 37 leaves packed rows ending inside a byte: at 1 bit, four full bytes and
            // 5 bits, in a DIB row of 8 bytes.
            d.script.info = Header(37, 23, bitCount);
            // Five bytes are far below even the smallest picture here, 8 x 23 = 184 bytes at 1
            // bit.
            d.script.rows.assign(5, 0xFF);
            // Only 24-bit rows are merged with an alpha plane, so this makes the keepAlpha pass
            // run that path as well.
            if (bitCount == 24) d.script.alpha.assign(37 * 23, 3);
            EXPECT_EQ(d.Load("a.bmp", keepAlpha), 1) << bitCount;
            EXPECT_EQ(d.document().desc().height, 23);
        }
    }
}

// Forwards to a scripted codec and notes how many page allocations the load had
// made when the object was destroyed.
class WatchedCodec final : public CodecImage {
public:
    WatchedCodec(testsupport::CodecScript& script, uint64_t& allocationsAtDestruction)
        : inner_(script), allocationsAtDestruction_(allocationsAtDestruction) {}
    // The count is written through a reference to the test's variable, because the object itself
    // is gone when the test looks at it.
    ~WatchedCodec() override { allocationsAtDestruction_ = platform::ReadCounters().pageAllocs; }

    int DecodeImage(const char* path) override { return Sync(inner_.DecodeImage(path)); }
    int DecodeImage(const uint8_t* data, uint32_t size, uint32_t type) override {
        return Sync(inner_.DecodeImage(data, size, type));
    }
    int DecodeThumbnail(const char* path) override { return Sync(inner_.DecodeThumbnail(path)); }
    int DecodeImageHeader(const char* path) override { return inner_.DecodeImageHeader(path); }
    int DecodeExif(const char* path, JPGEXIFINFO* info) override { return inner_.DecodeExif(path, info); }
    int GetBITMAPINFO(BITMAPINFO* info) override { return inner_.GetBITMAPINFO(info); }
    uint32_t GetImgBitsBufSize() override { return inner_.GetImgBitsBufSize(); }
    int SetTopDownBottomUp(int bottomUp) override { return inner_.SetTopDownBottomUp(bottomUp); }
    int GetImgBitsBuffer(uint8_t* buffer) override { return inner_.GetImgBitsBuffer(buffer); }
    int EncodeImage(const char* path, const BITMAPINFO* header, const uint8_t* bits) override {
        return inner_.EncodeImage(path, header, bits);
    }
    int EncodeImage(uint8_t** out, int32_t* outSize, uint32_t type, const BITMAPINFO* header,
                    const uint8_t* bits) override {
        return inner_.EncodeImage(out, outSize, type, header, bits);
    }
    int SetQukaExifFlag(int index, uint16_t value) override { return inner_.SetQukaExifFlag(index, value); }
    void Destroy() override { inner_.Destroy(); }
    int SetDecodeSizeHint(int32_t width, int32_t height) override { return inner_.SetDecodeSizeHint(width, height); }
    int SetAlphaPlaneWanted(int wanted) override { return inner_.SetAlphaPlaneWanted(wanted); }

private:
    // The alpha plane is a data member, which forwarding virtual calls does not cover. Each decode
    // copies it from the inner codec, so a loader holding this object sees the plane; without
    // that, the alpha case would load as if there were none.
    int Sync(int result) {
        alphaPlane = inner_.alphaPlane;
        return result;
    }
    testsupport::ScriptedCodec inner_;
    uint64_t& allocationsAtDestruction_;
};

// The codec object may hold a copy of the pixels: it goes once they are fetched,
// before a kept-depth raster is allocated unless its alpha plane is still to be
// read.
TEST(CodecLoad, CodecObjectGoesBeforeTheRasterWhenItCan) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t keepAlpha;
        bool alphaPlane;
        uint64_t allocationsBefore;  // header buffer, pixel buffer[, raster]
        uint64_t allocations;
    };
    // The 24-bit path fetches the rows into the raster itself: there is no second buffer.
    for (const Case& c : {Case{"24-bit path", 5, 0, true, 2, 2}, Case{"kept depth", 5, 1, false, 2, 3},
                          Case{"with alpha", 5, 1, true, 3, 3}, Case{"straight into the raster", 4, 0, false, 2, 2}}) {
        CodecDocument d;
        SetPicture24(d.script, c.width, 4);
        if (c.alphaPlane) d.script.alpha.assign(static_cast<size_t>(c.width) * 4, 1);
        uint64_t atDestruction = 0;
        d.services.createCodec = [&] { return std::make_unique<WatchedCodec>(d.script, atDestruction); };
        // The counters also include what ran earlier, so only differences from this point are
        // compared.
        const uint64_t start = platform::ReadCounters().pageAllocs;
        ASSERT_EQ(d.Load("a.tif", c.keepAlpha), 1) << c.name;
        EXPECT_EQ(atDestruction - start, c.allocationsBefore) << c.name;
        EXPECT_EQ(platform::ReadCounters().pageAllocs - start, c.allocations) << c.name;
    }
}

}  // namespace
