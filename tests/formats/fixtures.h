// Small PNG, WebP and HEIF files made for the tests, through the formats' own
// encoders, and the EXIF block they carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formatstest {

// A big-endian TIFF structure with IFD0's Make, Model and Orientation.
std::vector<uint8_t> ExifBlock(const char* make, const char* model, uint16_t orientation);

// Red, green, blue, alpha pixels, rows top first, and what the pixel at (x, y) holds.
struct Rgba {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* at(uint32_t x, uint32_t y) const { return pixels.data() + (size_t{y} * width + x) * 4; }
};
// Colours that change along both axes; alpha 0 in the left column, 128 in the top
// row, 255 elsewhere.
Rgba Pattern(uint32_t width, uint32_t height);

enum class PngKind {
    Rgba8,      // colour with alpha, 8 bits a sample
    Rgba16,     // colour with alpha, 16 bits a sample: v as v * 257 - 128, which rounds to v, not its high byte
    Palette4,   // 4-bit indices into a 16-entry palette, no transparency
    Grey8,      // 8-bit grey, no transparency
};
std::vector<uint8_t> PngFile(const Rgba& picture, PngKind kind, const std::vector<uint8_t>& exif = {});

// Lossless, so the pixels come back exactly.
std::vector<uint8_t> WebpFile(const Rgba& picture, const std::vector<uint8_t>& exif = {});
// Lossy (quality 90), as photos are stored.
std::vector<uint8_t> LossyWebpFile(const Rgba& picture);

// A primary image of the pattern's colours (opaque), HEVC-coded (HEIC) or
// AV1-coded (AVIF), with a thumbnail image of each size given (the pattern at
// that size) and the EXIF block.
struct Size {
    uint32_t width;
    uint32_t height;
};
enum class Coding { Hevc, Av1 };
std::vector<uint8_t> HeifFile(Size picture, const std::vector<Size>& thumbnails,
                              const std::vector<uint8_t>& exif = {}, Coding coding = Coding::Hevc);

}  // namespace formatstest
