/*
 * Turns the header at the start of a bitmap into one set of fields, choosing the core or the info
 * layout by the size field alone. ReadDibFields does not consult the table behind DibFamilyOf, so
 * a 20-byte header is read although it has no family.
 */
#include "raster/dib_header.h"

#include <algorithm>
#include <array>

#include "raster/le_read.h"

namespace imageio3 {
namespace {

constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kShortestInfoHeader = 16;
constexpr size_t kInfoFields = 40;  // the BITMAPINFOHEADER fields every info header starts with

struct HeaderForm {
    uint32_t size;
    DibFamily family;
};

constexpr std::array<HeaderForm, 8> kForms{{
    {12, DibFamily::Core},     {16, DibFamily::Os2},      {40, DibFamily::Windows},  {52, DibFamily::Windows},
    {56, DibFamily::Windows},  {64, DibFamily::Os2},      {108, DibFamily::Windows}, {124, DibFamily::Windows},
}};

// A stored count wins over the depth; without one, 4 bits give 16 colours and 24 bits give 0.
uint64_t ColoursOf(uint32_t clrUsed, uint16_t bitCount) {
    if (clrUsed) return clrUsed;
    return bitCount >= 1 && bitCount <= 8 ? uint64_t{1} << bitCount : 0;
}

void ReadCore(const uint8_t* p, DibFields& out) {
    out.width = ReadLe16(p + 4);
    out.height = ReadLe16(p + 6);
    out.bitCount = ReadLe16(p + 10);
    out.entrySize = 3;
    out.declaredColours = ColoursOf(0, out.bitCount);
}

void ReadInfo(std::span<const uint8_t> dib, DibFields& out) {
    // The zeroed copy lets a 16-byte header be read at the usual offsets: compression at offset 16
    // reads 0, not the bytes that follow the header.
    std::array<uint8_t, kInfoFields> fields{};
    std::copy_n(dib.begin(), std::min<size_t>(out.headerSize, kInfoFields), fields.begin());
    const uint8_t* p = fields.data();
    // Held in 64 bits so that negating -2147483648 does not overflow.
    const int64_t height = ReadLe32Signed(p + 8);
    out.width = ReadLe32Signed(p + 4);
    out.height = height < 0 ? -height : height;
    out.topDown = height < 0;
    out.bitCount = ReadLe16(p + 14);
    out.compression = ReadLe32(p + 16);
    out.imageSize = ReadLe32(p + 20);
    out.xPelsPerMeter = ReadLe32Signed(p + 24);
    out.yPelsPerMeter = ReadLe32Signed(p + 28);
    out.declaredColours = ColoursOf(ReadLe32(p + 32), out.bitCount);
}

}  // namespace

std::optional<DibFamily> DibFamilyOf(uint32_t headerSize) {
    const auto form = std::find_if(kForms.begin(), kForms.end(),
                                   [headerSize](const HeaderForm& f) { return f.size == headerSize; });
    if (form == kForms.end()) return std::nullopt;
    return form->family;
}

bool ReadDibFields(std::span<const uint8_t> dib, DibFields& out) {
    out = DibFields{};
    if (dib.size() < sizeof(uint32_t)) return false;
    out.headerSize = ReadLe32(dib.data());
    // Both readers rely on this check to stay inside the buffer.
    if (dib.size() < out.headerSize) return false;
    if (out.headerSize == kCoreHeader) {
        ReadCore(dib.data(), out);
        return true;
    }
    if (out.headerSize < kShortestInfoHeader) return false;
    ReadInfo(dib, out);
    return true;
}

}  // namespace imageio3
