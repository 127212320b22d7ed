/*
 * Turns a codec's header into a size that both the DIB rows and the document raster can hold, or
 * into nothing.
 */
#include <cstdlib>
#include <limits>

#include "document/codec_paths.h"
#include "raster/image_desc.h"

namespace imageio3 {

std::optional<ClaimedSize> CheckClaimedSize(const BITMAPINFOHEADER& header, int64_t bytesPerPixel) {
    const int64_t width = header.biWidth;
    // Widened before abs, since negating -2147483648 overflows 32 bits; the resulting 2147483648
    // is then refused by the limit below.
    const int64_t height = std::abs(int64_t{header.biHeight});
    if (width <= 0 || height <= 0 || height > std::numeric_limits<int32_t>::max()) return std::nullopt;
    if (header.biBitCount < 1 || header.biBitCount > 32) return std::nullopt;
    const int64_t dibBytes = RasterBytes(DibStride(width, header.biBitCount), height);
    if (dibBytes < 0 || RasterBytes(DocumentStride(width, bytesPerPixel), height) < 0) return std::nullopt;
    return ClaimedSize{static_cast<int32_t>(width), static_cast<int32_t>(height), dibBytes};
}

}  // namespace imageio3
