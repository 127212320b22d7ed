// Encoders from a 24-bit DIB (bottom row first, stride a multiple of four).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imgcodec/dib_types.h"

namespace imgcodec {

struct EncodeSource {
    const BITMAPINFO* header;
    const uint8_t* bits;
};

// What the JPEG encoder takes; the lossless encoders take none of it.
struct EncodeSettings {
    uint8_t quality = 75;
    std::optional<std::array<uint16_t, 10>> makerValues;  // written as the MakerNote when set
};

bool EncodeJpeg(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);
bool EncodeBmp(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);
bool EncodeTiff(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);

// Writes the bytes to a temporary file in the target's folder and renames it over
// the target only when complete; the target is untouched on failure.
bool WriteFileAtomically(const char* path, std::span<const uint8_t> bytes);

}  // namespace imgcodec
