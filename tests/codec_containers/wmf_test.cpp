/*
 * Checks the metafile decoder's picture size, colours and refusals, mostly with metafiles
 * assembled from records. The red square is the usual picture, written plain or with a placeable
 * header that fixes its size. Later tests add a bitmap record after the square and vary the
 * bitmap's header. A bad header has to fail the full decode and, where that is tried, the header
 * read as well.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace containertest {
namespace {

TEST(WmfDecoder, RendersPlaceableMetafilesAt96DpiOnWhite) {
    const auto decoded = DecodeBytes(Metafile().RedSquare().Placeable(1440, 1440));  // one inch
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(decoded->width(), 96);
    EXPECT_EQ(decoded->height(), 96);
    // 96 pixels over 0.0254 metres is 3779.5, rounded up.
    EXPECT_EQ(decoded->info.bmiHeader.biXPelsPerMeter, 3780);
    EXPECT_TRUE(decoded->alpha.empty());
    // The square's edges at 360 and 1080 of 1440 units fall on pixels 24 and 72, so the centre is
    // red and the points near two corners stay white.
    EXPECT_EQ(decoded->Bgr(48, 48), (BgrPixel{0, 0, 255}));
    EXPECT_EQ(decoded->Bgr(2, 2), (BgrPixel{255, 255, 255}));
    EXPECT_EQ(decoded->Bgr(93, 93), (BgrPixel{255, 255, 255}));
}

TEST(WmfDecoder, CapsTheLongestSideAt4096) {
    // At 96 dpi this would be 13824 pixels a side. The page is square, so both sides come down to
    // the cap together.
    const auto header = DecodeHeaderOnly(Metafile().RedSquare().Placeable(1440, 10), "wmf");  // 144 inches
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, 4096);
    EXPECT_EQ(header->biHeight, 4096);
}

TEST(WmfDecoder, RendersPlainMetafiles) {
    const Bytes wmf = Metafile().RedSquare().Plain();
    const auto decoded = DecodeBytes(wmf);
    ASSERT_TRUE(decoded);
    // A plain metafile states no bounding box or units, so no exact size is expected here, only a
    // square one on which the header read and the full decode agree.
    EXPECT_GT(decoded->width(), 0);
    EXPECT_EQ(decoded->width(), decoded->height());
    const auto header = DecodeHeaderOnly(wmf, "wmf");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, decoded->width());
}

TEST(WmfDecoder, BrokenRecordsFailCleanly) {
    Bytes wmf = Metafile().RedSquare().Placeable(1440, 1440);
    // The placeable header takes 22 bytes and the metafile header 18. A record opens with its size
    // in words, low byte first, so three 0xFF bytes claim at least 16777215 words.
    const size_t firstRecord = 22 + 18;
    wmf[firstRecord] = 0xFF;  // claims a record far longer than the file
    wmf[firstRecord + 1] = 0xFF;
    wmf[firstRecord + 2] = 0xFF;
    EXPECT_FALSE(DecodeBytes(wmf));
    EXPECT_FALSE(DecodeBytes(Bytes(wmf.begin(), wmf.begin() + 30)));
}

// 1 x 1 at 24 bits, one red pixel, as 16-bit words; `headerSize` goes in the header's size field.
std::vector<uint16_t> RedPixelDib(uint32_t headerSize) {
    std::vector<uint16_t> words = {static_cast<uint16_t>(headerSize), static_cast<uint16_t>(headerSize >> 16),
                                   1, 0, 1, 0, 1, 24};
    // The header really is 40 bytes long whatever headerSize says, so passing 0 or 39 falsifies
    // the size field alone. The two pixel words are the bytes 00 00 FF 00: blue, green, red and
    // padding.
    words.resize(20, 0);
    words.insert(words.end(), {0x0000, 0x00FF});
    return words;
}

struct DibRecordCase {
    const char* name;
    uint16_t function;
    std::vector<uint16_t> fixedWords;  // the parameters before the bitmap
};

// The raster operation SRCCOPY, 0x00CC0020, is stored low word first. The bitmap starts after 8,
// 10, 11, 9 and 2 words in turn, so its header has to be looked for at a different place for each
// function.
const DibRecordCase kDibRecordCases[] = {
    {"DIBBITBLT", 0x0940, {0x0020, 0x00CC, 0, 0, 1, 1, 360, 360}},
    {"DIBSTRETCHBLT", 0x0B41, {0x0020, 0x00CC, 1, 1, 0, 0, 10, 10, 360, 360}},
    {"STRETCHDIB", 0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 10, 10, 360, 360}},
    {"SETDIBTODEV", 0x0D33, {0, 1, 0, 0, 0, 1, 1, 360, 360}},
    {"DIBCREATEPATTERNBRUSH", 0x0142, {5, 0}},
};

Bytes WithDibRecord(const DibRecordCase& c, std::vector<uint16_t> dib) {
    std::vector<uint16_t> parameters = c.fixedWords;
    parameters.insert(parameters.end(), dib.begin(), dib.end());
    // The red brush is deleted first: the square takes all three object slots the header grants.
    return Metafile().RedSquare().Record(0x01F0, {2}).Record(c.function, parameters).Placeable(1440, 1440);
}

TEST(WmfDecoder, ChecksEveryBitmapHeaderBeforePlaying) {
    for (const auto& c : kDibRecordCases) {
        SCOPED_TRACE(c.name);
        // The sound header has to decode first. It shows that the refusals below come from the
        // changed header and not from the rest of the record.
        EXPECT_TRUE(DecodeBytes(WithDibRecord(c, RedPixelDib(40))));
        const Bytes sizeZero = WithDibRecord(c, RedPixelDib(0));
        EXPECT_FALSE(DecodeBytes(sizeZero));
        EXPECT_FALSE(DecodeHeaderOnly(sizeZero, "wmf"));
        EXPECT_FALSE(DecodeBytes(WithDibRecord(c, RedPixelDib(39))));
        std::vector<uint16_t> cut = RedPixelDib(40);
        cut.resize(8);  // the header runs past the record
        EXPECT_FALSE(DecodeBytes(WithDibRecord(c, cut)));
        std::vector<uint16_t> hugeTable = RedPixelDib(40);
        hugeTable[16] = 0x6E9C;  // biClrUsed 2627509404: a colour table far beyond the record
        hugeTable[17] = 0x9C9C;
        EXPECT_FALSE(DecodeBytes(WithDibRecord(c, hugeTable)));
    }
}

// These records hold 9 and 11 parameter words, equal to the high byte of their function numbers,
// which is how the format marks the form without a bitmap. A check that looked for a header in
// every such record would wrongly refuse them.
TEST(WmfDecoder, BlitsWithoutASourceBitmapCarryNoHeader) {
    // PATCOPY; DIBBITBLT's and DIBSTRETCHBLT's no-bitmap forms: a reserved word, then the fixed fields.
    EXPECT_TRUE(DecodeBytes(
        Metafile().RedSquare().Record(0x0940, {0x0021, 0x00F0, 0, 0, 0, 10, 10, 360, 360}).Placeable(1440, 1440)));
    EXPECT_TRUE(DecodeBytes(Metafile()
                                .RedSquare()
                                .Record(0x0B41, {0x0021, 0x00F0, 1, 1, 0, 0, 0, 10, 10, 360, 360})
                                .Placeable(1440, 1440)));
}

// Found by fuzzing: a STRETCHDIB whose bitmap header size is 0 kept libwmf from returning.
TEST(WmfDecoder, RefusesAStretchDibWithHeaderSizeZero) {
    const Bytes wmf = {
    0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x64, 0x00, 0xA0, 0x05,
    0x00, 0x00, 0x00, 0x00, 0x75, 0x52, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x91, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x01, 0x08, 0x00,
    0x05, 0x00, 0x00, 0x00, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0C, 0x02,
    0x64, 0x00, 0xA0, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00,
    0xFC, 0x02, 0x00, 0x00, 0x99, 0x66, 0x33, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0x01,
    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFA, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xFF, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x1B, 0x04,
    0x50, 0x00, 0x78, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x07, 0x00, 0x00, 0x00, 0x18, 0x04, 0x5F, 0x00,
    0x96, 0x00, 0x28, 0x00, 0x3C, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x24, 0x03, 0x03, 0x00, 0x05, 0x00,
    0x05, 0x00, 0x50, 0x00, 0x14, 0x00, 0x28, 0x00, 0x5A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x25, 0x03,
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9F, 0x00, 0x63, 0x00, 0x34, 0x00, 0x00, 0x00, 0x43, 0x0F,
    0x20, 0x00, 0xCC, 0x00, 0x00, 0x00, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00,
    0x28, 0x00, 0x3C, 0x00, 0x64, 0x28, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x0B,
    0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07,
    0x0E, 0x15, 0x1C, 0x23, 0x2A, 0x31, 0x38, 0x3F, 0x46, 0x4D, 0x1F, 0x26, 0x2D, 0x34, 0x3B, 0x42,
    0x49, 0x50, 0x57, 0x5E, 0x65, 0x6C, 0x3E, 0x8F, 0x4C, 0x53, 0x5A, 0x61, 0x68, 0x6F, 0x76, 0x7D,
    0x84, 0x8B, 0x04, 0x00, 0x00, 0x00, 0xF0, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0xF0, 0x01,
    0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Guards the table against a byte lost or added in editing, which could make the decoder
    // refuse it for another reason and leave the header check untested.
    ASSERT_EQ(wmf.size(), 312u);
    EXPECT_FALSE(DecodeBytes(wmf));
    EXPECT_FALSE(DecodeHeaderOnly(wmf, "wmf"));
}

}  // namespace
}  // namespace containertest
