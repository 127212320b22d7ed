// A picture decoded through CodecImage exactly as the module asks for it, turned
// into RGBA for comparison.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "imgcodec/dib_types.h"
#include "ref_image.h"

namespace corpustest {

// What the codec hands the module: the header with its colour table or masks,
// the rows (bottom row first) and the alpha plane in the same row order.
struct CodecOutput {
    BITMAPINFO info{};
    std::vector<uint8_t> bits;
    std::vector<uint8_t> alpha;  // empty without an alpha plane
};

struct CodecPicture {
    BITMAPINFOHEADER header{};
    RgbaImage image;                        // alpha 255 where the codec gave no alpha plane
    std::array<int, 3> precision{8, 8, 8};  // significant high bits of R, G, B (16-bit pixels hold fewer)
};

// DecodeImage, GetBITMAPINFO, SetTopDownBottomUp(1), GetImgBitsBuffer; nothing
// when any of them fails.
std::optional<CodecOutput> DecodeWithCodec(const std::filesystem::path& path);

// Nothing for a depth no DIB has or rows shorter than the header implies.
std::optional<CodecPicture> ToPicture(const CodecOutput& output);

// DecodeImageHeader then GetBITMAPINFO.
std::optional<BITMAPINFOHEADER> DecodeHeaderWithCodec(const std::filesystem::path& path);

}  // namespace corpustest
