// DIB blocks into rasters and files: header kinds and depths, the caller's
// buffer, and blocks that do not hold what their header claims.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "dib_block.h"
#include "scripted_codec.h"
#include "test_support.h"
#include "interchange/dib.h"

namespace {

using namespace imageio3;
using testsupport::CodecScript;
using testsupport::ScriptedServices;
using writingtest::DibBytes;
using testsupport::DibMemory;

// Fill value for buffers handed to the conversion; a byte that no longer holds it has been written
// to.
constexpr uint8_t kUntouched = 0xEE;

// A caller's raster for width x height, every byte kUntouched.
struct CallerRaster {
    // Raster rows are rounded up to an even byte count, not to 4 as in a DIB: 5 pixels take 15
    // bytes and get 16, 7 take 21 and get 22. The stride field is not set here; the conversion
    // fills it in.
    CallerRaster(int32_t width, int32_t height)
        : bytes(static_cast<size_t>((width * 3 + 1) & ~1) * static_cast<size_t>(height), kUntouched) {
        desc.width = width;
        desc.height = height;
        desc.bits = bytes.data();
    }
    // Row 0 is the first in memory. Use this only after a conversion has written desc.stride.
    const uint8_t* pixel(int row, int x) const { return bytes.data() + row * desc.stride + x * 3; }
    std::vector<uint8_t> bytes;
    ImageDesc desc{};
};

// Palette entry i of DibBytes::Palette as blue, green, red.
std::vector<uint8_t> Entry(int i) {
    // Must stay in step with DibBytes::Palette, including its wrap at 256: entry 255 is 9, 99,
    // 199.
    return {static_cast<uint8_t>(10 + i), static_cast<uint8_t>(100 + i), static_cast<uint8_t>(200 + i)};
}
std::vector<uint8_t> Pixel(const uint8_t* p) { return {p[0], p[1], p[2]}; }

class DibConversion : public testing::Test {
protected:
    // The block lives only for this call, so whatever a test checks afterwards must be in the
    // raster or its descriptor.
    int32_t Convert(DibBytes& dib, ImageDesc* raster) {
        DibMemory holder(dib.bytes());
        return DibToRaster(holder.handle(), raster);
    }
    // script_ has to stay above services_: members are built in declaration order, and
    // ScriptedServices is given script_.
    CodecScript script_;
    Services services_ = ScriptedServices(script_);
    testsupport::MessageCapture messages_;
};

TEST_F(DibConversion, SizeQueryDescribesAnyDepthAs24Bits) {
    DibBytes dib;
    // 7 pixels of 16 bits take 14 bytes, padded to 16, for 3 rows.
    dib.InfoHeader(7, 3, 16).Fill(16 * 3, 0x55);
    ImageDesc query{};
    // Wrong values on purpose, so that the checks below prove these fields were overwritten. The
    // null bits pointer is what makes this a size query.
    query.reserved = 9;
    query.bitsPerPixel = 8;
    ASSERT_EQ(Convert(dib, &query), 1);
    EXPECT_EQ(query.reserved, 0);
    EXPECT_EQ(query.width, 7);
    EXPECT_EQ(query.height, 3);
    // 7 * 3 = 21, rounded up to an even number.
    EXPECT_EQ(query.stride, 22);
    EXPECT_EQ(query.planes, 1);
    EXPECT_EQ(query.bitsPerPixel, 24);
    EXPECT_EQ(query.bits, nullptr);

    CallerRaster raster(7, 3);
    // The size query succeeds for 16 bits, but the conversion itself does not: it returns 0, shows
    // no message and leaves the raster as it was.
    EXPECT_EQ(Convert(dib, &raster.desc), 0);
    EXPECT_TRUE(messages_.messages().empty());
    EXPECT_EQ(raster.bytes, std::vector<uint8_t>(raster.bytes.size(), kUntouched));
}

TEST_F(DibConversion, ASmallerCallerRasterIsToldAndDescribed) {
    DibBytes dib;
    // 120 * 3 = 360 is already a multiple of 4, so the rows have no padding.
    dib.InfoHeader(120, 80, 24).Fill(360 * 80, 1);
    struct Size {
        const char* what;
        int32_t width, height;
    };
    // Each size falls short in one direction only: 100 x 100 is high enough but too narrow, 120 x
    // 79 lacks a single row.
    for (const Size s : {Size{"narrower", 100, 100}, Size{"shorter", 120, 79}}) {
        SCOPED_TRACE(s.what);
        // A capture of its own for each size, so the exact comparison below sees one message and
        // not those of the previous pass.
        testsupport::MessageCapture messages;
        // Memory enough for the picture: only the size the caller states counts.
        CallerRaster raster(130, 100);
        raster.desc.width = s.width;
        raster.desc.height = s.height;
        uint8_t* const bits = raster.desc.bits;
        EXPECT_EQ(Convert(dib, &raster.desc), 0);
        EXPECT_EQ(messages.messages(), std::vector<std::string>{"Memory too small"});
        // The call fails but still writes the size that is needed, so a caller can allocate and
        // try again. The bits pointer stays the caller's.
        EXPECT_EQ(raster.desc.width, 120);
        EXPECT_EQ(raster.desc.height, 80);
        EXPECT_EQ(raster.desc.stride, 360);
        EXPECT_EQ(raster.desc.bitsPerPixel, 24);
        EXPECT_EQ(raster.desc.bits, bits);
        EXPECT_EQ(raster.bytes, std::vector<uint8_t>(raster.bytes.size(), kUntouched));
    }

    // A larger raster takes the picture; its stride is rewritten to the picture's.
    CallerRaster larger(130, 90);
    EXPECT_EQ(Convert(dib, &larger.desc), 1);
    // 130 pixels would lie 390 bytes apart. The picture's own 120 * 3 is used instead, so code
    // that reads the result must take the stride from the descriptor.
    EXPECT_EQ(larger.desc.stride, 360);
}

TEST_F(DibConversion, EightBitRowsKeepTheCallersPaddingByte) {
    // 5 wide: source rows 8 bytes apart, destination rows 16 apart.
    DibBytes dib;
    // clrUsed is 0 here, which for 8 bits stands for the full 256 entries.
    dib.InfoHeader(5, 2, 8).Palette(256, 4);
    dib.Bytes({0, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF});     // bottom row
    dib.Bytes({255, 128, 7, 6, 5, 0xFF, 0xFF, 0xFF});  // top row
    CallerRaster raster(5, 2);
    ASSERT_EQ(Convert(dib, &raster.desc), 1);
    // Must hold before pixel() is used, since pixel() multiplies by this stride.
    ASSERT_EQ(raster.desc.stride, 16);
    const int top[] = {255, 128, 7, 6, 5};
    const int bottom[] = {0, 1, 2, 3, 4};
    for (int x = 0; x < 5; ++x) {
        // The first row in the block is the bottom of the picture, the first row of the raster its
        // top, so the rows change places.
        EXPECT_EQ(Pixel(raster.pixel(0, x)), Entry(top[x]));
        EXPECT_EQ(Pixel(raster.pixel(1, x)), Entry(bottom[x]));
    }
    // 5 * 3 = 15 bytes of pixels per row leave byte 15 of the first row and 16 + 15 = 31 of the
    // second as padding.
    EXPECT_EQ(raster.bytes[15], kUntouched);
    EXPECT_EQ(raster.bytes[31], kUntouched);
}

TEST_F(DibConversion, ColourTablesAreAsLongAsTheHeaderSays) {
    // Pixels are unpacked from the high bits down: 0x1B is 00 01 10 11, so 0, 1, 2, 3; 0xF1 is 15
    // then 1; 0xA0 starts 1010. An index of -1 marks a pixel that must come out black.
    struct Case {
        const char* name;
        uint16_t bitCount;
        uint32_t clrUsed;
        size_t entries;       // written into the block
        uint8_t firstByte;    // first byte of the only row
        std::vector<int> indexes;  // of the four pixels
    } const cases[] = {
        {"2 bits, clrUsed 0: 4 entries", 2, 0, 4, 0x1B, {0, 1, 2, 3}},
        {"4 bits, clrUsed 0: 16 entries", 4, 0, 16, 0xF1, {15, 1, 0, 0}},
        {"1 bit, clrUsed 0: 2 entries", 1, 0, 2, 0xA0, {1, 0, 1, 0}},
        {"8 bits, clrUsed 16: 64 bytes", 8, 16, 16, 0x0F, {15, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibBytes dib;
        dib.InfoHeader(4, 1, c.bitCount, c.clrUsed).Palette(c.entries, 4);
        // The row follows the table directly. With clrUsed 16 it starts at 40 + 64 = 104; reading
        // a full 256 entries would run past the end of the block.
        ASSERT_EQ(dib.size(), 40 + 4 * c.entries);
        // 8 bits: 0x0F then three indexes past the 16 entries held, which read black.
        if (c.bitCount == 8)
            dib.Bytes({c.firstByte, 16, 200, 255});
        else
            dib.Bytes({c.firstByte, 0, 0, 0});
        CallerRaster raster(4, 1);
        ASSERT_EQ(Convert(dib, &raster.desc), 1);
        for (int x = 0; x < 4; ++x) {
            const auto expected = c.indexes[static_cast<size_t>(x)] < 0 ? std::vector<uint8_t>{0, 0, 0}
                                                                        : Entry(c.indexes[static_cast<size_t>(x)]);
            EXPECT_EQ(Pixel(raster.pixel(0, x)), expected) << x;
        }
    }
}

TEST_F(DibConversion, CoreHeadersUseThreeByteEntries) {
    // 1 bit, 9 wide: table at 12 (6 bytes), rows at 18, 4 bytes apart.
    DibBytes dib;
    dib.CoreHeader(9, 2, 1).Palette(2, 3);
    ASSERT_EQ(dib.size(), 18u);
    dib.Bytes({0xFF, 0x00, 0x00, 0x00});  // bottom: pixels 0-7 set, pixel 8 clear
    dib.Bytes({0x00, 0x80, 0x00, 0x00});  // top: only pixel 8, bit 7 of its row's second byte
    CallerRaster raster(9, 2);
    ASSERT_EQ(Convert(dib, &raster.desc), 1);
    for (int x = 0; x < 9; ++x) {
        // Pixel 8 is the only one held in a row's second byte, so it shows whether unpacking moves
        // on after eight bits.
        EXPECT_EQ(Pixel(raster.pixel(0, x)), Entry(x == 8 ? 1 : 0)) << x;
        EXPECT_EQ(Pixel(raster.pixel(1, x)), Entry(x == 8 ? 0 : 1)) << x;
    }

    // 24 bits, 2 wide: rows 8 bytes apart in the block, 6 in the raster.
    DibBytes core24;
    // The last two bytes of each row are padding and must not turn up in the raster.
    core24.CoreHeader(2, 2, 24).Bytes({1, 2, 3, 4, 5, 6, 0xAA, 0xAA}).Bytes({7, 8, 9, 10, 11, 12, 0xBB, 0xBB});
    CallerRaster small(2, 2);
    ASSERT_EQ(Convert(core24, &small.desc), 1);
    EXPECT_EQ(small.desc.stride, 6);
    // Top row first and tightly packed, as 2 * 3 = 6 is already even.
    EXPECT_EQ(small.bytes, (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

TEST_F(DibConversion, TopDownAndLaterHeaderVersions) {
    // A negative height means that the first row in memory is the top one. The larger headers move
    // the colour table along: with 124 bytes it starts at 124, not at 40.
    struct Case { const char* name; uint32_t headerSize; int32_t height; } const cases[] = {
        {"info, bottom-up", 40, 2}, {"info, top-down", 40, -2},
        {"V4", 108, 2}, {"V5", 124, 2}, {"V5, top-down", 124, -2}, {"V3", 56, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibBytes dib;
        dib.InfoHeader(1, c.height, 8, 2, 0, c.headerSize).Palette(2, 4);
        dib.Bytes({0, 0, 0, 0}).Bytes({1, 0, 0, 0});  // first row in memory: index 0
        CallerRaster raster(1, 2);
        ASSERT_EQ(Convert(dib, &raster.desc), 1);
        // The sign of the DIB's height is dropped in the descriptor; a height of -2 is reported as
        // 2.
        EXPECT_EQ(raster.desc.height, 2);
        const bool topDown = c.height < 0;
        EXPECT_EQ(Pixel(raster.pixel(0, 0)), Entry(topDown ? 0 : 1));
        EXPECT_EQ(Pixel(raster.pixel(1, 0)), Entry(topDown ? 1 : 0));
    }
}

TEST_F(DibConversion, BlocksThatDoNotHoldTheirPictureFailSilently) {
    // Builds a complete block, so a case is broken only by what is done to it afterwards. 3 x 4
    // gives rows of 12 bytes, 48 in all. A width of 0 or less adds no pixel bytes.
    auto info24 = [](int32_t width, int32_t height) {
        DibBytes dib;
        const int32_t stride = width > 0 ? (width * 3 + 3) & ~3 : 0;
        dib.InfoHeader(width, height, 24).Fill(static_cast<size_t>(stride * std::abs(height)), 9);
        return dib;
    };
    // Takes the block by value, so the original stays whole; core is cut in two different places
    // below.
    auto shortened = [](DibBytes dib, size_t by) {
        dib.bytes().resize(dib.size() - by);
        return dib;
    };
    // Replaces the size field at the start of the header and leaves the rest of the block alone.
    auto withSize = [](DibBytes dib, uint32_t headerSize) {
        std::memcpy(dib.bytes().data(), &headerSize, 4);
        return dib;
    };
    DibBytes paletted;
    paletted.InfoHeader(4, 1, 8, 200).Palette(200, 4).Bytes({0, 1, 2, 3});
    // 0xFFFFFFFF entries of 4 bytes come to -4 when multiplied in 32 bits, which would make this
    // 44-byte block look large enough.
    DibBytes hugeTable;
    hugeTable.InfoHeader(4, 1, 8, 0xFFFFFFFF).Bytes({0, 1, 2, 3});
    DibBytes core;
    core.CoreHeader(4, 1, 4).Palette(16, 3).Bytes({0x01, 0x23, 0, 0});
    DibBytes tiny;
    tiny.Bytes({40, 0});

    // The cuts are exact. 16 + 1 leaves 39 of the 40 header bytes; the core cut leaves 6 of 64,
    // enough for the size field but not for the header. 0x10000 pixels need 0x30000 bytes a row,
    // and 0x10000 such rows need 0x300000000. "described" tells whether the header alone is good
    // enough for a size query.
    struct Case { const char* name; DibBytes dib; bool described; } cases[] = {
        // The header itself cannot be used: the caller's descriptor stays as it was.
        {"shorter than the size field", tiny, false},
        {"shorter than its info header", shortened(info24(2, 2), 16 + 1), false},
        {"shorter than its core header", shortened(core, 8 + 16 * 3 + 4 - 2), false},
        {"unknown header size 64", withSize(info24(2, 2), 64), false},
        {"header size 0", withSize(info24(2, 2), 0), false},
        {"width 0", info24(0, 2), false},
        {"width -2", info24(-2, 2), false},
        {"height 0", info24(2, 0), false},
        {"height INT32_MIN", [] { DibBytes d; d.InfoHeader(2, std::numeric_limits<int32_t>::min(), 24); return d; }(), false},
        {"24-bit raster beyond 32 bits", [] { DibBytes d; d.InfoHeader(0x10000, 0x10000, 24); return d; }(), false},
        // The header is sound but the block does not hold the rest.
        {"one row byte missing", shortened(info24(3, 4), 1), true},
        {"a row missing, top-down", shortened(info24(3, -4), 12), true},
        {"colour table cut", shortened(paletted, 4 + 1), true},
        {"colour table larger than the block", hugeTable, true},
        {"core colour table cut", shortened(core, 4 + 1), true},
        {"run-length compressed", [] { DibBytes d; d.InfoHeader(2, 1, 8, 2, BI_RLE8).Palette(2, 4).Fill(4, 0); return d; }(), true},
        {"bit fields", [] { DibBytes d; d.InfoHeader(2, 1, 16, 0, BI_BITFIELDS).Fill(16, 0xFF); return d; }(), true},
        {"32 bits", [] { DibBytes d; d.InfoHeader(2, 1, 32).Fill(8, 0xFF); return d; }(), true},
        {"3 bits", [] { DibBytes d; d.InfoHeader(2, 1, 3).Fill(4, 0xFF); return d; }(), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallerRaster raster(0x10000, 1);
        // The stated size rules out a refusal for lack of room, so the block itself has to be the
        // reason for the failure.
        raster.desc.height = 0x10000;  // large enough for every case; only its first bytes exist
        // An odd stride cannot come from rounding to even, so 77 shows that the descriptor was not
        // written.
        raster.desc.stride = 77;
        ImageDesc query{};
        // The query and the conversion differ on purpose: a sound header answers the query with 1
        // even where the conversion then returns 0.
        EXPECT_EQ(Convert(c.dib, &query), c.described ? 1 : 0);
        EXPECT_EQ(Convert(c.dib, &raster.desc), 0);
        // For a described case desc.width is already the picture's width by now: 3 pixels give 9,
        // rounded up to 10.
        EXPECT_EQ(raster.desc.stride, c.described ? (raster.desc.width * 3 + 1) & ~1 : 77);
        EXPECT_EQ(std::count(raster.bytes.begin(), raster.bytes.end(), kUntouched),
                  static_cast<std::ptrdiff_t>(raster.bytes.size()));
    }
    EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(DibConversion, AHandleWithoutDataOrRasterFails) {
    ImageDesc query{};
    // Three separate gaps: no handle, a handle to an empty block, and a good block with no
    // descriptor to fill.
    EXPECT_EQ(DibToRaster(nullptr, &query), 0);
    EXPECT_EQ(DibToRaster(testsupport::DibMemory::Empty().handle(), &query), 0);
    DibBytes dib;
    dib.InfoHeader(2, 2, 24).Fill(16, 0);
    DibMemory holder(dib.bytes());
    EXPECT_EQ(DibToRaster(holder.handle(), nullptr), 0);
}

TEST_F(DibConversion, DibToFileSavesTheConvertedPicture) {
    // A 24-bit bottom-up DIB reaches the encoder as the converted raster's rows, top
    // row first at the raster's stride, without the DIB's padding.
    DibBytes dib;
    dib.InfoHeader(3, 2, 24).Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0xCC, 0xCC, 0xCC});
    dib.Bytes({11, 12, 13, 14, 15, 16, 17, 18, 19, 0xDD, 0xDD, 0xDD});
    DibMemory holder(dib.bytes());
    ASSERT_EQ(DibToFile(services_, "out.jpg", holder.handle(), 72, 96), 1);
    EXPECT_EQ(script_.lastPath, "out.jpg");
    // A negative height marks the rows as top first, which is the order of the converted raster.
    EXPECT_EQ(script_.encodedHeader.bmiHeader.biHeight, -2);
    // Two rows of 3 * 3 = 9 bytes rounded up to 10. Bytes 9 and 19 are padding and are left out of
    // the comparisons below.
    ASSERT_EQ(script_.encodedBits.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(script_.encodedBits.begin(), script_.encodedBits.begin() + 9),
              (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(std::vector<uint8_t>(script_.encodedBits.begin() + 10, script_.encodedBits.begin() + 19),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // No JPEG settings on this entry: the codec's default quality, no maker values.
    EXPECT_EQ(script_.lastQuality, 75);
    EXPECT_TRUE(script_.makerValues.empty());
}

TEST_F(DibConversion, DibToFileFailures) {
    DibBytes good;
    good.InfoHeader(3, 2, 24).Fill(24, 1);
    DibBytes cut;
    // One byte short of the two 12-byte rows that the header asks for.
    cut.InfoHeader(3, 2, 24).Fill(23, 1);
    DibBytes sixteen;
    // Complete for its depth: 3 pixels of 16 bits take 6 bytes, padded to 8, for 2 rows. Only the
    // depth stands in the way.
    sixteen.InfoHeader(3, 2, 16).Fill(16, 1);
    struct Case { const char* name; DibBytes* dib; const char* path; int encoder; } const cases[] = {
        {"refused extension", &good, "out.png", 1},
        {"no path", &good, nullptr, 1},
        {"encoder refuses", &good, "out.bmp", 0},
        {"rows missing", &cut, "out.bmp", 1},
        {"16 bits", &sixteen, "out.bmp", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case, so the count of live objects below belongs to this call
        // alone.
        CodecScript script;
        script.encodeImage = c.encoder;
        DibMemory holder(c.dib->bytes());
        EXPECT_EQ(DibToFile(ScriptedServices(script), c.path, holder.handle(), 300, 300), 0);
        // Whichever step fails, the codec object must be gone by the time the call returns.
        EXPECT_EQ(script.objectsAlive, 0);
    }
    EXPECT_TRUE(messages_.messages().empty());
}

}  // namespace
