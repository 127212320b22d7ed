#include "dib_header.h"

#include <algorithm>
#include <array>

#include "le_read.h"

namespace imgcodec {
namespace {

enum class Family { Core, Os2, Windows };

struct HeaderForm {
    uint32_t size;
    Family family;
};

constexpr std::array<HeaderForm, 8> kForms{{
    {12, Family::Core},     {16, Family::Os2},      {40, Family::Windows},  {52, Family::Windows},
    {56, Family::Windows},  {64, Family::Os2},      {108, Family::Windows}, {124, Family::Windows},
}};

// Sets of biBitCount values, one bit per value 0..32.
constexpr uint64_t Depth(int bitCount) { return uint64_t{1} << bitCount; }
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

const CodingRule* FindCoding(Family family, uint32_t compression) {
    const auto rules = family == Family::Os2 ? std::span<const CodingRule>(kOs2Codings)
                                             : std::span<const CodingRule>(kWindowsCodings);
    for (const auto& rule : rules)
        if (rule.compression == compression) return &rule;
    return nullptr;
}

DibMasks DefaultMasks(uint16_t bitCount) {
    if (bitCount == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0xFF00, 0xFF, 0};
}

uint64_t ColoursOf(uint32_t clrUsed, uint16_t bitCount) {
    if (clrUsed) return clrUsed;
    return bitCount >= 1 && bitCount <= 8 ? Depth(bitCount) : 0;
}

bool ReadCore(std::span<const uint8_t> dib, DibHeader& out) {
    const uint8_t* p = dib.data();
    out.width = ReadLe16(p + 4);
    out.height = ReadLe16(p + 6);
    out.bitCount = ReadLe16(p + 10);
    out.coding = DibCoding::Rgb;
    out.entrySize = 3;
    out.tableOffset = 12;
    out.masks = DefaultMasks(out.bitCount);
    out.declaredColours = ColoursOf(0, out.bitCount);
    return out.bitCount <= 32 && ((kIndexed | Depth(24)) & Depth(out.bitCount)) != 0;
}

// Windows and OS/2 2.x headers share the layout of their first 40 bytes; the
// short OS/2 form ends early and its missing fields read as zero.
bool ReadInfo(std::span<const uint8_t> dib, Family family, DibHeader& out) {
    std::array<uint8_t, 124> fields{};
    std::copy_n(dib.begin(), out.headerSize, fields.begin());
    const uint8_t* p = fields.data();
    const int64_t height = ReadLe32Signed(p + 8);
    out.width = ReadLe32Signed(p + 4);
    out.height = height < 0 ? -height : height;
    out.topDown = height < 0;
    out.bitCount = ReadLe16(p + 14);
    out.imageSize = ReadLe32(p + 20);
    out.xPelsPerMeter = ReadLe32Signed(p + 24);
    out.yPelsPerMeter = ReadLe32Signed(p + 28);
    out.declaredColours = ColoursOf(ReadLe32(p + 32), out.bitCount);

    const CodingRule* rule = FindCoding(family, ReadLe32(p + 16));
    if (!rule || out.bitCount > 32 || (rule->depths & Depth(out.bitCount)) == 0) return false;
    out.coding = rule->coding;
    out.masks = DefaultMasks(out.bitCount);
    out.tableOffset = out.headerSize;

    if (out.coding == DibCoding::BitFields) {
        const uint8_t* masks = p + 40;
        if (out.headerSize == 40) {
            const size_t maskBytes = rule->alphaMask ? 16 : 12;
            if (dib.size() < 40 + maskBytes) return false;
            masks = dib.data() + 40;
            out.tableOffset = 40 + maskBytes;
            out.masks.alpha = rule->alphaMask ? ReadLe32(masks + 12) : 0;
        }
        out.masks.red = ReadLe32(masks);
        out.masks.green = ReadLe32(masks + 4);
        out.masks.blue = ReadLe32(masks + 8);
    }
    // V3 and later headers name the alpha channel of 32-bit pixels, also for BI_RGB.
    if (family == Family::Windows && out.headerSize >= 56 && out.bitCount == 32) out.masks.alpha = ReadLe32(p + 52);
    return true;
}

}  // namespace

bool ReadDibHeader(std::span<const uint8_t> dib, DibHeader& out) {
    out = DibHeader{};
    if (dib.size() < 12) return false;
    out.headerSize = ReadLe32(dib.data());
    const auto form = std::find_if(kForms.begin(), kForms.end(),
                                   [&](const HeaderForm& f) { return f.size == out.headerSize; });
    if (form == kForms.end() || dib.size() < out.headerSize) return false;
    const bool known = form->family == Family::Core ? ReadCore(dib, out) : ReadInfo(dib, form->family, out);
    if (!known || out.width <= 0 || out.height <= 0) return false;
    // Run-length streams start at the bottom row; a top-down one is malformed.
    const bool runLength = out.coding == DibCoding::Rle8 || out.coding == DibCoding::Rle4;
    return !(runLength && out.topDown);
}

void ReadColourTable(std::span<const uint8_t> dib, const DibHeader& header, uint64_t available,
                     BITMAPINFO& info) {
    if (header.bitCount == 0 || header.bitCount > 8) return;
    const uint64_t entries =
        std::min<uint64_t>({available, header.declaredColours, Depth(header.bitCount), 256});
    const uint8_t* table = dib.data() + header.tableOffset;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* entry = table + i * header.entrySize;
        info.bmiColors[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
}

}  // namespace imgcodec
