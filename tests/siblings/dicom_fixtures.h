// Small DICOM fixtures made from corpus files: copies with one header value
// changed, one text replaced, or the end cut off.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imageio3/imageio3.h"

namespace testsupport {

// A corpus file by its path below corpus/dicom/.
std::filesystem::path DicomCorpusFile(const std::string& name);

// Copy of an explicit VR little endian file with the US element (group, element)
// set to value; fails the test if the element is not found.
void WritePatchedUs(const std::filesystem::path& source, uint16_t group, uint16_t element, uint16_t value,
                    const std::filesystem::path& target);
// Copy with the first occurrence of `from` replaced by `to` (same length).
void WriteReplacedText(const std::filesystem::path& source, const std::string& from, const std::string& to,
                       const std::filesystem::path& target);
// The first `length` bytes of the source.
void WriteTruncated(const std::filesystem::path& source, size_t length, const std::filesystem::path& target);

// A document-layout raster (top row first, blue, green, red) with a pattern that
// tells every pixel and channel apart; bytes beyond width * 3 hold 0xee.
struct TestRaster {
    TestRaster(int width, int height, int stride) : pixels(static_cast<size_t>(stride) * height, 0xee) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>(y) * stride + x * 3];
                p[0] = static_cast<uint8_t>(x * 7 + y);
                p[1] = static_cast<uint8_t>(y * 5 ^ x);
                p[2] = static_cast<uint8_t>(x * y + 11);
            }
        desc = {0, width, height, stride, 1, 24, pixels.data()};
    }
    std::vector<uint8_t> Row(int y) const {
        const auto start = pixels.begin() + static_cast<ptrdiff_t>(y) * desc.stride;
        return {start, start + desc.width * 3};
    }
    std::vector<uint8_t> pixels;
    imageio3::ImageDesc desc{};
};

}  // namespace testsupport
