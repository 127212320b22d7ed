// Packed DIBs built byte by byte, for a DIB memory block (testsupport::DibMemory).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "imageio3/imageio3.h"

namespace writingtest {

class DibBytes {
public:
    DibBytes& U16(uint16_t v) { return Raw(&v, 2); }
    DibBytes& U32(uint32_t v) { return Raw(&v, 4); }
    DibBytes& I32(int32_t v) { return Raw(&v, 4); }
    DibBytes& Bytes(std::initializer_list<uint8_t> values) {
        bytes_.insert(bytes_.end(), values);
        return *this;
    }
    DibBytes& Fill(size_t count, uint8_t value) {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }
    // A 40-byte info header (or a later version, padded with zeros to `size`).
    DibBytes& InfoHeader(int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed = 0,
                         uint32_t compression = 0, uint32_t size = 40) {
        U32(size).I32(width).I32(height).U16(1).U16(bitCount).U32(compression).U32(0);
        I32(0).I32(0).U32(clrUsed).U32(0);
        return Fill(size - 40, 0);
    }
    DibBytes& CoreHeader(uint16_t width, uint16_t height, uint16_t bitCount) {
        return U32(12).U16(width).U16(height).U16(1).U16(bitCount);
    }
    // `count` entries of `entrySize` bytes: entry i is blue 10 + i, green 100 + i, red 200 + i.
    DibBytes& Palette(size_t count, size_t entrySize) {
        for (size_t i = 0; i < count; ++i) {
            Bytes({static_cast<uint8_t>(10 + i), static_cast<uint8_t>(100 + i), static_cast<uint8_t>(200 + i)});
            if (entrySize == 4) Fill(1, 0);
        }
        return *this;
    }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    DibBytes& Raw(const void* v, size_t n) {
        const auto* p = static_cast<const uint8_t*>(v);
        bytes_.insert(bytes_.end(), p, p + n);
        return *this;
    }
    std::vector<uint8_t> bytes_;
};


}  // namespace writingtest
