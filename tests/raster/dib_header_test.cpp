// The one reading of a DIB header's fields that the codec, the DIB conversions
// and the metafile check share.
#include "raster/dib_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace {

using imageio3::DibFamily;
using imageio3::DibFamilyOf;
using imageio3::DibFields;
using imageio3::ReadDibFields;

// Writes the low byte first, as DIB fields are stored: 40 in 4 bytes becomes 28 00 00 00 in
// hexadecimal.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An info-layout header of `headerSize` bytes with every field set, followed by
// bytes of 0xEE the reader must not take for fields.
std::vector<uint8_t> InfoLayout(uint32_t headerSize, int32_t height, uint16_t bitCount, uint32_t clrUsed) {
    std::vector<uint8_t> bytes(headerSize + 64, 0xEE);
    std::fill(bytes.begin(), bytes.begin() + headerSize, 0);
    // Offset and value of each 4-byte field. The values differ from one another, so a reader that
    // takes a field from the wrong offset gives a wrong number and not a lucky match.
    const std::pair<size_t, uint32_t> fields[] = {
        {0, headerSize}, {4, 7}, {8, static_cast<uint32_t>(height)}, {16, 3}, {20, 99},
        {24, 3780}, {28, 2835}, {32, clrUsed},
    };
    // A field that would run past the header is left out. With 16 bytes, the height at 8 still
    // fits (8 + 4 = 12), but the field at 16 does not (16 + 4 = 20).
    for (const auto& [at, value] : fields)
        if (at + 4 <= headerSize) Put(bytes, at, value, 4);
    // The bit count takes two bytes, 14 and 15, and so just fits the 16-byte header.
    if (headerSize >= 16) Put(bytes, 14, bitCount, 2);
    return bytes;
}

// Makes two DibFields comparable in one step. The tuple holds references, so it must not outlive
// its argument.
auto Tie(const DibFields& f) {
    return std::tie(f.headerSize, f.width, f.height, f.topDown, f.bitCount, f.compression, f.imageSize,
                    f.xPelsPerMeter, f.yPelsPerMeter, f.declaredColours, f.entrySize);
}

// What ReadDibFields makes of `bytes`, or nothing when it refuses them.
std::optional<DibFields> Read(const std::vector<uint8_t>& bytes) {
    DibFields fields;
    if (!ReadDibFields(bytes, fields)) return std::nullopt;
    return fields;
}

TEST(DibFields, InfoHeadersReadEveryFieldAndTheSignOfTheHeight) {
    for (const uint32_t size : {40u, 52u, 56u, 64u, 108u, 124u}) {
        // A stored height of -5 must come out as 5 rows with topDown set.
        const auto fields = Read(InfoLayout(size, -5, 8, 200));
        ASSERT_TRUE(fields) << size;
        // The values stand in the order that Tie lists the fields.
        const DibFields expected{size, 7, 5, true, 8, 3, 99, 3780, 2835, 200, 4};
        EXPECT_EQ(Tie(*fields), Tie(expected)) << size;
        // 200 declared colours of 4 bytes each.
        EXPECT_EQ(imageio3::ColourTableBytes(*fields), 800u);
    }
    // The magnitude of INT32_MIN is 2147483648, one more than int32_t can hold, so the height has
    // to be negated in a wider type.
    const auto tallest = Read(InfoLayout(40, INT32_MIN, 24, 0));
    ASSERT_TRUE(tallest);
    EXPECT_EQ(tallest->height, int64_t{1} << 31);
}

TEST(DibFields, AShortOs2HeaderReadsZeroPastItsEnd) {
    const auto fields = Read(InfoLayout(16, 4, 8, 0));
    ASSERT_TRUE(fields);
    // Compression, image size and resolution read as 0 although 0xEE bytes follow the header. With
    // no colour count, 8 bits give 2^8 = 256 colours.
    const DibFields expected{16, 7, 4, false, 8, 0, 0, 0, 0, 256, 4};
    EXPECT_EQ(Tie(*fields), Tie(expected));
}

TEST(DibFields, ACoreHeaderHasSixteenBitSidesAndThreeByteEntries) {
    std::vector<uint8_t> core(12 + 8, 0xEE);
    Put(core, 0, 12, 4);
    // The largest 16-bit side must read as 65535 and not as -1.
    Put(core, 4, 0xFFFF, 2);
    Put(core, 6, 3, 2);
    Put(core, 8, 1, 2);
    Put(core, 10, 4, 2);
    const auto fields = Read(core);
    ASSERT_TRUE(fields);
    const DibFields expected{12, 0xFFFF, 3, false, 4, 0, 0, 0, 0, 16, 3};
    EXPECT_EQ(Tie(*fields), Tie(expected));
    // 4 bits give 16 colours, and 16 entries of 3 bytes make 48.
    EXPECT_EQ(imageio3::ColourTableBytes(*fields), 48u);
}

TEST(DibFields, WithoutAColourCountOnlyIndexedDepthsHaveATable) {
    const struct {
        uint16_t bitCount;
        uint64_t colours;
    } cases[] = {{0, 0}, {1, 2}, {2, 4}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}};
    for (const auto& c : cases) {
        const auto fields = Read(InfoLayout(40, 1, c.bitCount, 0));
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->declaredColours, c.colours) << c.bitCount;
    }
}

TEST(DibFields, RefusesHeadersTheBytesDoNotHoldOrNoLayoutFits) {
    std::vector<uint8_t> cut = InfoLayout(40, 1, 24, 0);
    // One byte short of the 40 that the header declares.
    cut.resize(39);
    EXPECT_FALSE(Read(cut));
    // Three bytes cannot hold even the 4-byte size field.
    EXPECT_FALSE(Read({40, 0, 0}));
    // The sizes lie below 12 or between 12 and 16, where no layout fits. The buffer has 64 bytes,
    // so the refusal comes from the declared size and not from a lack of data.
    for (const uint32_t size : {0u, 4u, 11u, 13u, 15u}) {
        std::vector<uint8_t> bytes(64, 0);
        Put(bytes, 0, size, 4);
        EXPECT_FALSE(Read(bytes)) << size;
    }
}

TEST(DibFamily, KnownHeaderSizesOnly) {
    const struct {
        uint32_t size;
        std::optional<DibFamily> family;
    } cases[] = {
        {12, DibFamily::Core},     {16, DibFamily::Os2},      {64, DibFamily::Os2},
        {40, DibFamily::Windows},  {52, DibFamily::Windows},  {56, DibFamily::Windows},
        {108, DibFamily::Windows}, {124, DibFamily::Windows}, {0, std::nullopt},
        {41, std::nullopt},        {200, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DibFamilyOf(c.size), c.family) << c.size;
}

}  // namespace
