/*
 * Reads a packed DIB in two steps: ReadDibLayout validates the header, then LocateRows uses those
 * fields to find the colour table and rows. Both return nothing instead of a partial answer.
 */
#include "interchange/dib_layout.h"

#include <span>

#include "raster/image_desc.h"

namespace imageio3 {

std::optional<DibFields> ReadDibLayout(const uint8_t* block, size_t size) {
    if (!block) return std::nullopt;
    DibFields layout;
    if (!ReadDibFields(std::span(block, size), layout)) return std::nullopt;
    const auto family = DibFamilyOf(layout.headerSize);
    if (!family || *family == DibFamily::Os2) return std::nullopt;
    if (layout.width <= 0 || layout.height <= 0) return std::nullopt;
    // A negative byte count marks a raster too large for the descriptor.
    if (RasterBytes(DocumentStride(layout.width, 3), layout.height) < 0) return std::nullopt;
    return layout;
}

std::optional<DibRows> LocateRows(const DibFields& layout, const uint8_t* block, size_t size) {
    const int64_t stride = DibStride(layout.width, layout.bitCount);
    const uint64_t rowsStart = layout.headerSize + ColourTableBytes(layout);
    const uint64_t rowsBytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(layout.height);
    // Comparing rowsStart first keeps the subtraction from wrapping. With rows starting at 1064
    // and taking 3000 bytes, the block must hold at least 4064.
    if (rowsStart > size || rowsBytes > size - rowsStart) return std::nullopt;
    const Palette palette{block + layout.headerSize, layout.entrySize, static_cast<size_t>(layout.declaredColours)};
    return DibRows{block + rowsStart, stride, palette};
}

}  // namespace imageio3
