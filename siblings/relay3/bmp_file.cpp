#include "bmp_file.h"

#include <cstring>
#include <limits>

namespace relay3 {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dpi

void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool Usable(const imageio3::ImageDesc* raster) {
    return raster && raster->bits && raster->bitsPerPixel == 24 && raster->width > 0 && raster->height > 0 &&
           raster->stride >= int64_t{raster->width} * 3;
}

std::optional<std::vector<uint8_t>> EncodeBmp(const imageio3::ImageDesc& raster) {
    if (!Usable(&raster)) return std::nullopt;
    const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(raster.width)} * 3;
    const uint64_t fileStride = (rowBytes + 3) & ~uint64_t{3};
    const uint64_t imageBytes = fileStride * static_cast<uint32_t>(raster.height);
    const uint64_t fileBytes = kFileHeaderSize + kInfoHeaderSize + imageBytes;
    if (fileBytes > std::numeric_limits<int32_t>::max()) return std::nullopt;

    std::vector<uint8_t> file(fileBytes, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(fileBytes));
    Put32(h + 10, kFileHeaderSize + kInfoHeaderSize);
    uint8_t* info = h + kFileHeaderSize;
    Put32(info, kInfoHeaderSize);
    Put32(info + 4, static_cast<uint32_t>(raster.width));
    Put32(info + 8, static_cast<uint32_t>(raster.height));  // positive: bottom row first
    Put16(info + 12, 1);
    Put16(info + 14, 24);
    Put32(info + 20, static_cast<uint32_t>(imageBytes));
    Put32(info + 24, kPixelsPerMetre);
    Put32(info + 28, kPixelsPerMetre);
    uint8_t* rows = info + kInfoHeaderSize;
    for (int64_t y = 0; y < raster.height; ++y)
        std::memcpy(rows + static_cast<uint64_t>(raster.height - 1 - y) * fileStride, raster.bits + y * raster.stride,
                    rowBytes);
    return file;
}

uint64_t PixelChecksum(const imageio3::ImageDesc& raster) {
    uint64_t sum = 1469598103934665603ull;
    const auto rowBytes = static_cast<size_t>(raster.width) * 3;
    for (int64_t y = 0; y < raster.height; ++y) {
        const uint8_t* row = raster.bits + y * raster.stride;
        for (size_t i = 0; i < rowBytes; ++i) sum = (sum ^ row[i]) * 1099511628211ull;
    }
    return sum;
}

}  // namespace relay3
