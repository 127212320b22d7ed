// PNG files for tests: reference images in, pictures out. 8 bits per channel,
// RGB, or RGBA where the file has transparency; no gamma or colour conversion.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace testsupport {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;        // 3 (RGB) or 4 (RGBA); WritePng also takes 1 (grey)
    std::vector<uint8_t> pixels;  // rows top first, packed

    const uint8_t* Pixel(uint32_t x, uint32_t y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
    }
};

// Any PNG (palette, grey, 1 to 16 bits) expanded to 8-bit RGB or RGBA; 16-bit
// samples keep their high byte. Nothing on failure.
std::optional<PngImage> ReadPng(const std::filesystem::path& path);
// With a profile, the file embeds it (iCCP).
bool WritePng(const std::filesystem::path& path, const PngImage& image, std::span<const uint8_t> profile = {});

}  // namespace testsupport
