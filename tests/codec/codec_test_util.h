// Shared by the codec tests: the corpus pictures with references, and small
// pictures to encode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_manifest.h"
#include "imgcodec/codec_image.h"

namespace codectest {

// The pictures below corpus/<format>/ that have a reference with one of the given compare rules.
std::vector<testsupport::CorpusEntry> ReferencesFor(const std::string& format, const std::vector<std::string>& rules);
// Test names for parameterised corpus tests.
std::string NameOf(const std::filesystem::path& picture);

// A 24-bit bottom-up DIB with a pattern that differs in every channel and row.
struct Dib {
    BITMAPINFO info{};
    std::vector<uint8_t> bits;
    size_t stride = 0;
    // The pixel at (x, y) counted from the top.
    uint8_t* Bgr(uint32_t x, uint32_t y) {
        return bits.data() + (static_cast<size_t>(info.bmiHeader.biHeight) - 1 - y) * stride + size_t{x} * 3;
    }
};
Dib MakePattern(uint32_t width, uint32_t height, int32_t xPelsPerMeter = 0, int32_t yPelsPerMeter = 0);
// The codec's own JPEG of `dib`, encoded in memory; empty on failure.
std::vector<uint8_t> EncodeJpegInMemory(Dib& dib);
// `jpeg` with its frame header claiming width x height; empty when it has none.
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);
// Encodes `dib` into the file `path` names, in the format of its extension.
int Encode(CodecImage& codec, const std::filesystem::path& path, Dib& dib);

}  // namespace codectest
