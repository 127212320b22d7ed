/*
 * Turns a top-down raster into the bytes of a BMP file, rows flipped and padded, and computes a
 * checksum of its pixels. EncodeBmp checks the raster with Usable itself; PixelChecksum does not,
 * so its caller must.
 */
#include "bmp_file.h"

#include <limits>

#include "raster/image_desc.h"
#include "raster/info_header.h"

namespace relay3 {
namespace {

// 72 / 0.0254 is 2834.6, rounded up.
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dpi

}  // namespace

bool Usable(const imageio3::ImageDesc* raster) {
    // The 64-bit product keeps a large width from overflowing, and a negative stride fails the
    // test.
    return raster && raster->bits && raster->bitsPerPixel == 24 && raster->width > 0 && raster->height > 0 &&
           raster->stride >= int64_t{raster->width} * 3;
}

std::optional<std::vector<uint8_t>> EncodeBmp(const imageio3::ImageDesc& raster) {
    if (!Usable(&raster)) return std::nullopt;
    const int64_t fileStride = imageio3::DibStride(raster.width, 24);
    const uint64_t imageBytes = static_cast<uint64_t>(fileStride) * static_cast<uint32_t>(raster.height);
    const uint64_t fileBytes = imageio3::kBmpHeadersBytes + imageBytes;
    // This bound also makes the narrowing of imageBytes below lossless. A 5 x 2 raster has 16-byte
    // rows and 32 image bytes.
    if (fileBytes > std::numeric_limits<int32_t>::max()) return std::nullopt;

    // The zero fill supplies the padding at each row's end, which lies outside the width * 3 bytes
    // CopyRows is given.
    std::vector<uint8_t> file(fileBytes, 0);
    // A positive height: the bottom row comes first.
    imageio3::WriteBmpHeaders(file.data(), imageio3::InfoHeader(raster.width, raster.height, 24,
                                                                static_cast<uint32_t>(imageBytes),
                                                                {kPixelsPerMetre, kPixelsPerMetre}));
    imageio3::CopyRows(raster.bits, raster.stride, file.data() + imageio3::kBmpHeadersBytes, fileStride,
                       int64_t{raster.width} * 3, raster.height, imageio3::RowOrder::Flip);
    return file;
}

uint64_t PixelChecksum(const imageio3::ImageDesc& raster) {
    uint64_t sum = 1469598103934665603ull;
    const auto rowBytes = static_cast<size_t>(raster.width) * 3;
    for (int64_t y = 0; y < raster.height; ++y) {
        const uint8_t* row = raster.bits + y * raster.stride;
        for (size_t i = 0; i < rowBytes; ++i) sum = (sum ^ row[i]) * 1099511628211ull;
    }
    return sum;
}

}  // namespace relay3
