// Shared by the codec tests: decoding through CodecImage, the corpus reference
// table, comparisons by its rules, and small pictures to encode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "imgcodec/codec_image.h"
#include "corpus_manifest.h"
#include "png_io.h"

namespace codectest {

// One decoded picture as GetImgBitsBuffer hands it out by default: top row first.
struct Decoded {
    BITMAPINFO info{};
    std::vector<uint8_t> bits;
    std::vector<uint8_t> alpha;  // empty without an alpha plane

    uint32_t width() const { return static_cast<uint32_t>(info.bmiHeader.biWidth); }
    uint32_t height() const { return static_cast<uint32_t>(info.bmiHeader.biHeight); }
    size_t stride() const { return ((size_t{width()} * info.bmiHeader.biBitCount + 31) / 32) * 4; }
    const uint8_t* Bgr(uint32_t x, uint32_t y) const { return bits.data() + y * stride() + size_t{x} * 3; }
};

// Copies everything out of a codec object after a successful decode.
Decoded Collect(CodecImage& codec);
std::optional<Decoded> DecodeFile(const std::filesystem::path& path);
std::optional<Decoded> DecodeBytes(const std::vector<uint8_t>& bytes, uint32_t type = imgcodec::kTypeAuto);

// The pictures below corpus/<format>/ that have a reference with one of the given compare rules.
std::vector<testsupport::CorpusEntry> ReferencesFor(const std::string& format, const std::vector<std::string>& rules);
// Test names for parameterised corpus tests.
std::string NameOf(const std::filesystem::path& picture);

// Empty when the picture matches the reference by `rule`; otherwise what differs.
std::string CompareWithReference(const Decoded& picture, const testsupport::PngImage& reference,
                                 const std::string& rule);
// Largest difference of any channel between two decoded 24-bit pictures of one size.
int MaxDifference(const Decoded& a, const Decoded& b);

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

}  // namespace codectest
