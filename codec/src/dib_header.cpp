/*
 * Turns the bytes at the start of a bitmap into the settled fields that pixel decoding works from,
 * and copies its colour table. ReadDibHeader lets imageio3::ReadDibFields fill the raw fields,
 * picks the header family by size, then has ReadCoreCoding or ReadInfoCoding settle the coding,
 * the channel masks and the table offset. ReadColourTable depends on that offset, so it comes
 * after a successful ReadDibHeader.
 */
#include "dib_header.h"

#include <algorithm>
#include <array>

#include "le_read.h"

namespace imgcodec {
namespace {

using imageio3::DibFamily;

// Sets of biBitCount values, one bit per value 0..32.
constexpr uint64_t Depth(int bitCount) { return uint64_t{1} << bitCount; }
// Bit 0 is set here but not in the sets below, so a bit count of 0 passes only for the JPEG and
// PNG codings.
constexpr uint64_t kAnyDepth = ~uint64_t{0};
constexpr uint64_t kIndexed = Depth(1) | Depth(2) | Depth(4) | Depth(8);
constexpr uint64_t kIndexedOrDirect = kIndexed | Depth(16) | Depth(24) | Depth(32);

struct CodingRule {
    uint32_t compression;
    DibCoding coding;
    uint64_t depths;
    bool alphaMask;  // BI_ALPHABITFIELDS: a fourth mask follows a 40-byte header
};

// OS/2 2.x headers give codes 3 and 4 other meanings (Huffman, RLE24): not read.
constexpr std::array<CodingRule, 3> kOs2Codings{{
    {0, DibCoding::Rgb, kIndexedOrDirect, false},
    {1, DibCoding::Rle8, Depth(8), false},
    {2, DibCoding::Rle4, Depth(4), false},
}};

constexpr std::array<CodingRule, 7> kWindowsCodings{{
    {0, DibCoding::Rgb, kIndexedOrDirect, false},
    {1, DibCoding::Rle8, Depth(8), false},
    {2, DibCoding::Rle4, Depth(4), false},
    {3, DibCoding::BitFields, Depth(16) | Depth(32), false},
    {4, DibCoding::Jpeg, kAnyDepth, false},
    {5, DibCoding::Png, kAnyDepth, false},
    {6, DibCoding::BitFields, Depth(16) | Depth(32), true},
}};

// Returns a pointer into one of the static tables, or null for a code the family does not list:
// code 3 is found for Windows headers but not for OS/2 ones.
const CodingRule* FindCoding(DibFamily family, uint32_t compression) {
    const auto rules = family == DibFamily::Os2 ? std::span<const CodingRule>(kOs2Codings)
                                                : std::span<const CodingRule>(kWindowsCodings);
    for (const auto& rule : rules)
        if (rule.compression == compression) return &rule;
    return nullptr;
}

// 16-bit pixels default to 5-5-5 with the top bit unused; other depths get 8-8-8.
DibMasks DefaultMasks(uint16_t bitCount) {
    if (bitCount == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0xFF00, 0xFF, 0};
}

bool ReadCoreCoding(DibHeader& out) {
    out.coding = DibCoding::Rgb;
    out.tableOffset = out.headerSize;
    out.masks = DefaultMasks(out.bitCount);
    // The bound on bitCount must come first: Depth shifts a 64-bit value, and a shift of 64 or
    // more is undefined.
    return out.bitCount <= 32 && ((kIndexed | Depth(24)) & Depth(out.bitCount)) != 0;
}

// The masks of bit-field pixels lie inside a later header, after a 40-byte one.
bool ReadInfoCoding(std::span<const uint8_t> dib, DibFamily family, DibHeader& out) {
    const CodingRule* rule = FindCoding(family, out.compression);
    if (!rule || out.bitCount > 32 || (rule->depths & Depth(out.bitCount)) == 0) return false;
    out.coding = rule->coding;
    out.masks = DefaultMasks(out.bitCount);
    out.tableOffset = out.headerSize;

    if (out.coding == DibCoding::BitFields) {
        // With a 40-byte header the masks sit between header and colour table, so code 6 moves
        // tableOffset to 40 + 16 = 56. Longer headers hold the masks at the same offset 40 inside
        // themselves, and the table offset stays at headerSize.
        const size_t maskBytes = out.headerSize == 40 ? (rule->alphaMask ? 16 : 12) : 0;
        if (dib.size() < 40 + maskBytes) return false;
        const uint8_t* masks = dib.data() + 40;
        out.tableOffset += maskBytes;
        if (maskBytes) out.masks.alpha = rule->alphaMask ? ReadLe32(masks + 12) : 0;
        out.masks.red = ReadLe32(masks);
        out.masks.green = ReadLe32(masks + 4);
        out.masks.blue = ReadLe32(masks + 8);
    }
    // V3 and later headers name the alpha channel of 32-bit pixels, also for BI_RGB.
    if (family == DibFamily::Windows && out.headerSize >= 56 && out.bitCount == 32)
        out.masks.alpha = ReadLe32(dib.data() + 52);
    return true;
}

}  // namespace

bool ReadDibHeader(std::span<const uint8_t> dib, DibHeader& out) {
    out = DibHeader{};
    if (!imageio3::ReadDibFields(dib, out)) return false;
    const auto family = imageio3::DibFamilyOf(out.headerSize);
    if (!family) return false;
    const bool known = *family == DibFamily::Core ? ReadCoreCoding(out) : ReadInfoCoding(dib, *family, out);
    // Row code casts both dimensions to size_t and computes height - 1, so zero or negative values
    // must stop here.
    if (!known || out.width <= 0 || out.height <= 0) return false;
    // Run-length streams start at the bottom row; a top-down one is malformed.
    const bool runLength = out.coding == DibCoding::Rle8 || out.coding == DibCoding::Rle4;
    return !(runLength && out.topDown);
}

void ReadColourTable(std::span<const uint8_t> dib, const DibHeader& header, uint64_t available,
                     BITMAPINFO& info) {
    if (header.bitCount == 0 || header.bitCount > 8) return;
    // Depth(n) doubles as the number of colours n bits can index: a 4-bit header declaring 200
    // colours gets at most Depth(4) = 16 entries.
    const uint64_t entries =
        std::min<uint64_t>({available, header.declaredColours, Depth(header.bitCount), 256});
    const uint8_t* table = dib.data() + header.tableOffset;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* entry = table + i * header.entrySize;
        info.bmiColors[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
}

}  // namespace imgcodec
