/*
 * Expands rows of seven depths into blue, green, red bytes. ExpandRows checks the pointers and
 * sizes, then picks the expander for the depth from a table; each expander prepares its masks or
 * colours once and leaves the walk over the rows to ForEachRow. SourceOf builds the description
 * from a BITMAPINFO without copying, so the header and the rows must outlive it.
 */
#include "raster/row_expanders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "raster/image_desc.h"
#include "raster/le_read.h"
#include "raster/packed_rows.h"

namespace imageio3 {
namespace {

using Expander = int32_t (*)(const DibSource&, const ImageDesc&);

// Calls row(source row, destination row) for every row, in memory order.
template <class Row>
void ForEachRow(const DibSource& source, const ImageDesc& destination, Row&& row) {
    // The source stride is derived, not passed in: three 24-bit pixels take 9 bytes and are padded
    // to 12. Rows packed any other way would be read from the wrong place.
    const int64_t sourceStride = DibStride(destination.width, source.bitCount);
    const int64_t height = destination.height;
    for (int64_t r = 0; r < height; ++r) {
        // With three rows stored bottom first, source row 0 lands in destination row 2.
        const int64_t target = source.topRowFirst ? r : height - 1 - r;
        row(source.rows + r * sourceStride, destination.bits + target * destination.stride);
    }
}

int32_t Expand32(const DibSource& source, const ImageDesc& destination) {
    const int64_t width = destination.width;
    ForEachRow(source, destination, [width](const uint8_t* from, uint8_t* to) {
        // Four-byte moves overlap the next pixel, which overwrites the spare byte;
        // the last pixel moves three so nothing lands past the row.
        for (int64_t x = 0; x + 1 < width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 4);
        // Needs a width of at least 1, which ExpandRows ensures before any expander runs.
        std::memcpy(to + 3 * (width - 1), from + 4 * (width - 1), 3);
    });
    return 1;
}

int32_t Expand24(const DibSource& source, const ImageDesc& destination) {
    const auto rowBytes = static_cast<size_t>(destination.width) * 3;
    ForEachRow(source, destination, [rowBytes](const uint8_t* from, uint8_t* to) {
        std::memcpy(to, from, rowBytes);
    });
    return 1;
}

// One colour channel of a 16-bit pixel: its bits taken out by the mask, then
// widened (low-order bits 0) or narrowed to 8 bits.
struct ShiftedChannel {
    unsigned mask = 0;
    int shift = 0;
    int widen = 0;
    int narrow = 0;

    // For mask 0x07E0 the shift is 5 and the field has 6 bits, so widen is 2 and a full channel
    // gives 63 << 2 = 252. A 10-bit field gets narrow 2 instead. At most one of the two is ever
    // non-zero.
    explicit ShiftedChannel(uint32_t fieldMask) : mask(fieldMask & 0xFFFF) {
        // An empty mask keeps every shift at 0, and the channel then reads 0 for all pixels.
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        const int bits = std::bit_width(mask) - shift;
        widen = std::max(8 - bits, 0);
        narrow = std::max(bits - 8, 0);
    }
    uint8_t operator()(unsigned pixel) const {
        return static_cast<uint8_t>((((pixel & mask) >> shift) << widen) >> narrow);
    }
};

struct Layout16 {
    uint32_t compression;
    bool masksFromHeader;
    std::array<uint32_t, 3> fixedMasks;  // red, green, blue
};

// The fixed masks take five bits per channel; with bit fields the masks come from the source
// description instead.
constexpr std::array kLayouts16 = {
    Layout16{BI_RGB, false, {0x7C00, 0x03E0, 0x001F}},
    Layout16{BI_BITFIELDS, true, {}},
};

int32_t Expand16(const DibSource& source, const ImageDesc& destination) {
    const auto layout = std::find_if(kLayouts16.begin(), kLayouts16.end(),
                                     [&](const Layout16& l) { return l.compression == source.compression; });
    if (layout == kLayouts16.end()) return 0;
    // The conditional yields a temporary array, which the reference keeps alive to the end of the
    // function.
    const auto& masks = layout->masksFromHeader ? std::to_array(source.masks) : layout->fixedMasks;
    const ShiftedChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    const int64_t width = destination.width;
    ForEachRow(source, destination, [&](const uint8_t* from, uint8_t* to) {
        for (int64_t x = 0; x < width; ++x, to += 3) {
            // Put together from bytes, low byte first, so the row needs no 16-bit alignment.
            const unsigned pixel = from[2 * x] | (unsigned{from[2 * x + 1]} << 8);
            to[0] = blue(pixel);
            to[1] = green(pixel);
            to[2] = red(pixel);
        }
    });
    return 1;
}

// Blue, green, red of all 256 indexes; black past the colour table.
using ColourLookup = std::array<uint8_t, 256 * 3>;

// The table always has 256 entries, zeroed first, so the expanders can use any index of up to 8
// bits without a range check. A null table or a short one leaves the remaining entries black.
ColourLookup LookupOf(const Palette& palette) {
    ColourLookup lookup{};
    const size_t count = palette.entries ? std::min<size_t>(palette.count, 256) : 0;
    for (size_t i = 0; i < count; ++i) std::memcpy(&lookup[3 * i], palette.entries + i * palette.entrySize, 3);
    return lookup;
}

template <int Bits>
int32_t ExpandIndexed(const DibSource& source, const ImageDesc& destination) {
    // Copying the colours once also settles the entry size, so the pixel loop is the same for
    // 3-byte and 4-byte tables.
    const ColourLookup lookup = LookupOf(source.palette);
    const int64_t width = destination.width;
    ForEachRow(source, destination, [&](const uint8_t* from, uint8_t* to) {
        ForEachIndex<Bits>(from, width, [&](int64_t x, unsigned index) {
            std::memcpy(to + 3 * x, &lookup[3 * index], 3);
        });
    });
    return 1;
}

struct DepthExpander {
    int32_t bitCount;
    Expander expand;
};

constexpr std::array kExpanders = {
    DepthExpander{32, Expand32},          DepthExpander{24, Expand24},
    DepthExpander{16, Expand16},          DepthExpander{8, ExpandIndexed<8>},
    DepthExpander{4, ExpandIndexed<4>},   DepthExpander{2, ExpandIndexed<2>},
    DepthExpander{1, ExpandIndexed<1>},
};

}  // namespace

DibSource SourceOf(const BITMAPINFO& info, const uint8_t* rows) {
    const BITMAPINFOHEADER& header = info.bmiHeader;
    const auto* table = reinterpret_cast<const uint8_t*>(info.bmiColors);
    DibSource source;
    source.rows = rows;
    source.bitCount = header.biBitCount;
    source.compression = header.biCompression;
    // The masks occupy the same bytes as the first three colour entries; Expand16 uses them only
    // when the compression is BI_BITFIELDS.
    for (size_t i = 0; i < 3; ++i) source.masks[i] = ReadLe32(table + 4 * i);
    source.palette.entries = table;
    source.palette.entrySize = sizeof(RGBQUAD);
    if (header.biBitCount <= 8) source.palette.count = std::size(info.bmiColors);
    // The sign of biHeight is not consulted here: topRowFirst stays false unless the caller sets
    // it.
    return source;
}

int32_t ExpandRows(const DibSource& source, const ImageDesc& destination) {
    // Expand32 subtracts 1 from the width and Expand24 converts it to an unsigned size, so zero
    // and negative widths must stop here.
    if (!source.rows || !destination.bits || destination.width <= 0 || destination.height <= 0) return 0;
    for (const auto& entry : kExpanders)
        if (entry.bitCount == source.bitCount) return entry.expand(source, destination);
    return 0;
}

}  // namespace imageio3
