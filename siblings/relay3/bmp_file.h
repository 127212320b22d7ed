// A 24-bit raster in document layout as the bytes of an uncompressed BMP file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "imageio3/imageio3.h"

namespace relay3 {

// Empty when the raster is not a usable 24-bit raster or the file would not fit
// the format's 32-bit sizes.
std::optional<std::vector<uint8_t>> EncodeBmp(const imageio3::ImageDesc& raster);

// FNV-1a over the pixel bytes of every row, row ends excluded.
uint64_t PixelChecksum(const imageio3::ImageDesc& raster);

bool Usable(const imageio3::ImageDesc* raster);

}  // namespace relay3
