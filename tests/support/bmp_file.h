// The pixels of an uncompressed 24-bit BMP file, as the tests read what the
// reference host writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace testsupport {

struct Bmp24 {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;  // rows top first, 3 bytes a pixel, no padding

    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return bgr.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    }
};

// Nothing for a file that is not a complete 24-bit BI_RGB BMP.
std::optional<Bmp24> ReadBmp24(const std::filesystem::path& path);

}  // namespace testsupport
