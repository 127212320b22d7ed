// Pictures as CodecImage hands them out, and the calls that decode one.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "imgcodec/codec_image.h"

namespace testsupport {

enum class RowOrder { TopFirst, BottomFirst };

// Bytes of a DIB row: whole 32-bit words.
inline size_t DibRowBytes(int width, int bitCount) {
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}
using BgrPixel = std::array<int, 3>;  // blue, green, red

// The header with its colour table or masks, the rows in the order GetImgBitsBuffer
// delivered them and the alpha plane in the same row order.
struct CodecOutput {
    BITMAPINFO info{};
    std::vector<uint8_t> bits;
    std::vector<uint8_t> alpha;  // empty without an alpha plane
    RowOrder order = RowOrder::TopFirst;

    int width() const { return info.bmiHeader.biWidth; }
    int height() const { return std::abs(info.bmiHeader.biHeight); }
    size_t stride() const { return DibRowBytes(width(), info.bmiHeader.biBitCount); }
    // Rows and pixels are counted in the order delivered.
    const uint8_t* Row(int row) const { return bits.data() + static_cast<size_t>(row) * stride(); }
    // Blue, green, red of a 24-bit pixel.
    BgrPixel Bgr(int x, int row) const { return {Row(row)[3 * x], Row(row)[3 * x + 1], Row(row)[3 * x + 2]}; }
    int Alpha(int x, int row) const { return alpha[static_cast<size_t>(row) * width() + x]; }
};

// Copies the picture out of a codec that holds one, in the row order the codec is
// set to deliver; nothing when GetBITMAPINFO or GetImgBitsBuffer fails or there are no rows.
std::optional<CodecOutput> Collect(CodecImage& codec, RowOrder order = RowOrder::TopFirst);
// DecodeImage, then Collect; BottomFirst asks for it with SetTopDownBottomUp(1).
std::optional<CodecOutput> DecodeFile(const std::filesystem::path& path, RowOrder order = RowOrder::TopFirst);
std::optional<CodecOutput> DecodeBytes(const std::vector<uint8_t>& bytes, uint32_t type = imgcodec::kTypeAuto);
// DecodeImageHeader, then GetBITMAPINFO.
std::optional<BITMAPINFOHEADER> DecodeHeader(const std::filesystem::path& path);

}  // namespace testsupport
