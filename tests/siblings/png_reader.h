// Reads the reference PNG images of the corpus.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace testsupport {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * 4 bytes per row, top row first
};

std::optional<PngImage> ReadPng(const std::filesystem::path& path);

}  // namespace testsupport
