// The EXIF block the JPEG encoder writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace imgcodec {

struct ExifContentToWrite {
    uint16_t xDotsPerInch = 0;  // 0 on either axis: no resolution tags
    uint16_t yDotsPerInch = 0;
    std::optional<std::array<uint16_t, 10>> makerValues;  // the MakerNote of exif_info.h
};

// The APP1 payload ("Exif\0\0" first), or nothing when there is nothing to write.
// False when libexif cannot build it.
bool BuildExifPayload(const ExifContentToWrite& content, std::vector<uint8_t>& payload);

}  // namespace imgcodec
