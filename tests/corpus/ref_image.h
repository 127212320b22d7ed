// Reference pictures for the corpus test: PNG files read as 8-bit RGBA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace corpustest {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first, 4 bytes a pixel

    const uint8_t* Pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// False when the file is missing or not a PNG libpng can read.
bool ReadPng(const std::filesystem::path& path, RgbaImage& out);

}  // namespace corpustest
