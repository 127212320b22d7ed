// The pieces the codec header read and the codec load share: what a codec header
// may claim and the two ways a decoded picture becomes the document raster.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "document/image_document.h"
#include "imgcodec/codec_image.h"

namespace imageio3 {

// A codec header's size once it is known to be describable.
struct ClaimedSize {
    int32_t width;
    int32_t height;    // rows, whatever the sign of biHeight
    int64_t dibBytes;  // height x DIB stride at the header's depth
};

// The header's size when its width and row count are positive, its depth is 1 to
// 32 bits, and both its DIB rows and a document raster of `bytesPerPixel` fit the
// 32-bit fields of a descriptor.
std::optional<ClaimedSize> CheckClaimedSize(const BITMAPINFOHEADER& header, int64_t bytesPerPixel);

// What GetImgBitsBuffer delivered: DIB rows, bottom row first, of at least
// size.dibBytes bytes.
struct CodecPixels {
    const BITMAPINFO& info;
    const uint8_t* rows;
    ClaimedSize size;
};

// Fetches the pixels of the picture `info` describes and turns them into 24 bits,
// blue, green, red, in the one block that becomes the document raster; the codec
// object goes once they are fetched.
int32_t StoreExpanded(ImageDocument& document, FileKind kind, const BITMAPINFO& info, const ClaimedSize& size,
                      uint32_t reportedBytes, std::unique_ptr<CodecImage> codec);
// The decoder's own depth, or 32 bits with its alpha plane.
int32_t StoreKeepingDepth(ImageDocument& document, const CodecPixels& pixels, std::unique_ptr<CodecImage> codec);

// The most bytes per document pixel a keepAlpha load of the header's picture
// takes: 4 for 24-bit data, which an alpha plane may come with once the pixels
// are fetched, else the decoder's depth, packed depths one index per byte.
int64_t KeptBytesPerPixel(const BITMAPINFOHEADER& header);

}  // namespace imageio3
