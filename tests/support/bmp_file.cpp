/*
 * Turns a BMP file into tightly packed rows, top first, checking signature, depth, compression,
 * dimensions and length before it copies a pixel.
 */
#include "bmp_file.h"

#include <cstdlib>
#include <cstring>

#include "test_support.h"

namespace testsupport {
namespace {

// Copies the bytes because fields such as the width at offset 18 are not aligned for a direct
// 32-bit load. It does not check bounds; the caller does so first.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

std::optional<Bmp24> ReadBmp24(const std::filesystem::path& path) {
    const auto bytes = ReadFile(path);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    if (At<uint16_t>(bytes, 28) != 24 || At<uint32_t>(bytes, 30) != 0) return std::nullopt;
    Bmp24 bmp;
    bmp.width = At<int32_t>(bytes, 18);
    const int32_t height = At<int32_t>(bytes, 22);
    bmp.height = std::abs(height);
    if (bmp.width <= 0 || bmp.height <= 0) return std::nullopt;
    const size_t offset = At<uint32_t>(bytes, 10);
    const size_t stride = (static_cast<size_t>(bmp.width) * 3 + 3) & ~size_t{3};
    const size_t rowBytes = static_cast<size_t>(bmp.width) * 3;
    // The last row may lack its padding: two rows of one pixel need 4 + 3 bytes after the offset,
    // not 8.
    if (offset + stride * static_cast<size_t>(bmp.height - 1) + rowBytes > bytes.size()) return std::nullopt;
    for (int32_t y = 0; y < bmp.height; ++y) {
        const int32_t stored = height > 0 ? bmp.height - 1 - y : y;
        const auto row = bytes.begin() + static_cast<ptrdiff_t>(offset + static_cast<size_t>(stored) * stride);
        bmp.bgr.insert(bmp.bgr.end(), row, row + static_cast<ptrdiff_t>(rowBytes));
    }
    return bmp;
}

}  // namespace testsupport
