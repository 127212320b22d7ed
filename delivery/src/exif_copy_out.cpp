/*
 * Copies the EXIF result byte and the info block to their own offsets in the host's record,
 * leaving its other bytes alone.
 */
#include <cstring>

#include "delivery/deliveries.h"

namespace imageio3 {

int32_t ExifCopyOut(const ExifBlock& exif, void* record) {
    if (!record) return 0;
    auto* host = static_cast<uint8_t*>(record);
    host[offsetof(ExifBlock, exifResult)] = exif.exifResult;
    std::memcpy(host + offsetof(ExifBlock, info), &exif.info, sizeof exif.info);
    return 1;
}

}  // namespace imageio3
