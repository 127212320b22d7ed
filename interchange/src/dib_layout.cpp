#include "interchange/dib_layout.h"

#include <array>
#include <cstring>
#include <limits>

#include "raster/image_desc.h"

namespace imageio3 {
namespace {

constexpr size_t kCoreHeader = 12;
constexpr std::array<size_t, 5> kInfoHeaders = {40, 52, 56, 108, 124};

template <typename T>
T ReadAt(const uint8_t* block, size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

bool IsInfoHeader(size_t headerBytes) {
    for (size_t known : kInfoHeaders)
        if (headerBytes == known) return true;
    return false;
}

// 2, 4, 16 or 256 entries for 1, 2, 4 or 8 bits; none for other depths.
uint64_t DefaultEntries(int32_t bitCount) {
    const bool indexed = bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8;
    return indexed ? uint64_t{1} << bitCount : 0;
}

std::optional<DibLayout> ReadCore(const uint8_t* block) {
    DibLayout layout;
    layout.width = ReadAt<uint16_t>(block, 4);
    layout.height = ReadAt<uint16_t>(block, 6);
    layout.bitCount = ReadAt<uint16_t>(block, 10);
    layout.headerBytes = kCoreHeader;
    layout.entrySize = 3;
    layout.tableEntries = DefaultEntries(layout.bitCount);
    return layout;
}

std::optional<DibLayout> ReadInfo(const uint8_t* block, size_t headerBytes) {
    const auto height = ReadAt<int32_t>(block, 8);
    if (height == std::numeric_limits<int32_t>::min()) return std::nullopt;
    DibLayout layout;
    layout.width = ReadAt<int32_t>(block, 4);
    layout.height = height < 0 ? -height : height;
    layout.topDown = height < 0;
    layout.bitCount = ReadAt<uint16_t>(block, 14);
    layout.compression = ReadAt<uint32_t>(block, 16);
    layout.headerBytes = headerBytes;
    layout.entrySize = 4;
    const auto clrUsed = ReadAt<uint32_t>(block, 32);
    layout.tableEntries = clrUsed ? clrUsed : DefaultEntries(layout.bitCount);
    return layout;
}

}  // namespace

std::optional<DibLayout> ReadDibLayout(const uint8_t* block, size_t size) {
    if (!block || size < sizeof(uint32_t)) return std::nullopt;
    const size_t headerBytes = ReadAt<uint32_t>(block, 0);
    if (size < headerBytes) return std::nullopt;
    std::optional<DibLayout> layout;
    if (headerBytes == kCoreHeader)
        layout = ReadCore(block);
    else if (IsInfoHeader(headerBytes))
        layout = ReadInfo(block, headerBytes);
    if (!layout || layout->width <= 0 || layout->height <= 0) return std::nullopt;
    if (RasterBytes(DocumentStride24(layout->width), layout->height) < 0) return std::nullopt;
    return layout;
}

uint64_t ColourTableBytes(const DibLayout& layout) { return layout.tableEntries * layout.entrySize; }

std::optional<DibRows> LocateRows(const DibLayout& layout, const uint8_t* block, size_t size) {
    const int64_t stride = DibStride(layout.width, layout.bitCount);
    const uint64_t rowsStart = layout.headerBytes + ColourTableBytes(layout);
    const uint64_t rowsBytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(layout.height);
    if (rowsStart > size || rowsBytes > size - rowsStart) return std::nullopt;
    const Palette palette{block + layout.headerBytes, layout.entrySize, static_cast<size_t>(layout.tableEntries)};
    return DibRows{block + rowsStart, stride, palette};
}

}  // namespace imageio3
