// Builders of qkf and tem files for the document tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rawfile {

inline int64_t Stride(int64_t width) { return (width * 3 + 1) & ~int64_t{1}; }

// Byte i of a raster.
inline uint8_t RasterByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

inline void PutLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Layout {
    uint32_t dataOffset;
    uint16_t width;
    uint16_t height;
    size_t rowsAt;     // where the rows really start
    int64_t trim = 0;  // bytes cut from the end (negative: extra bytes appended)
};

// The header alone, padded to where the format puts its rows by default.
inline std::vector<uint8_t> Header(const Layout& layout, bool tem) {
    std::vector<uint8_t> bytes(tem ? 9 : (layout.dataOffset > 8 ? 12 : 8), 0xA5);
    PutLe(bytes, 0, layout.dataOffset, 4);
    PutLe(bytes, tem ? 5 : 4, layout.width, 2);
    PutLe(bytes, tem ? 7 : 6, layout.height, 2);
    return bytes;
}

// The header, then rows of RasterByte from rowsAt on.
inline std::vector<uint8_t> Build(const Layout& layout, bool tem) {
    std::vector<uint8_t> bytes = Header(layout, tem);
    const size_t raster = static_cast<size_t>(Stride(layout.width) * layout.height);
    bytes.resize(std::max(bytes.size(), layout.rowsAt) + raster, 0xA5);
    for (size_t i = 0; i < raster; ++i) bytes[layout.rowsAt + i] = RasterByte(i);
    if (layout.trim >= 0)
        bytes.resize(bytes.size() - static_cast<size_t>(layout.trim));
    else
        bytes.resize(bytes.size() + static_cast<size_t>(-layout.trim), 0x5A);
    return bytes;
}

inline std::vector<uint8_t> Qkf(const Layout& layout) { return Build(layout, false); }
inline std::vector<uint8_t> Tem(const Layout& layout) { return Build(layout, true); }

}  // namespace rawfile
