#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio3/exif_info.h"

namespace imageio3 {

// The document's EXIF area: the codec's record behind a small header; the host's
// ExifRecord has the same offsets.
struct ExifBlock {
    uint32_t recordSize;  // 1308
    uint8_t exifResult;   // DecodeExif's result, low byte; 0 = no EXIF record
    uint8_t pad[3];
    uint8_t reserved[80];
    JPGEXIFINFO info;
};

inline constexpr uint32_t kExifBlockSize = 1308;
static_assert(sizeof(ExifBlock) == kExifBlockSize);
static_assert(offsetof(ExifBlock, exifResult) == 4);
static_assert(offsetof(ExifBlock, info) == 88);

}  // namespace imageio3
