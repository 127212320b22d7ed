#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio3/exif_info.h"
#include "imageio3/imageio3.h"

namespace imageio3 {

// The document's EXIF area: the codec's record behind a small header; the host's
// ExifRecord has the same offsets.
struct ExifBlock {
    uint32_t recordSize;  // kExifRecordSize
    uint8_t exifResult;   // DecodeExif's result, low byte; 0 = no EXIF record
    uint8_t pad[3];
    uint8_t reserved[80];
    JPGEXIFINFO info;
};

static_assert(sizeof(ExifBlock) == kExifRecordSize);
static_assert(offsetof(ExifBlock, exifResult) == offsetof(ExifRecord, exifResult));
static_assert(offsetof(ExifBlock, info) == kExifRecordInfoOffset);

}  // namespace imageio3
