/*
 * Stores decoded codec pixels in a document at their own bit depth, turning bottom-up DIB rows
 * into a raster with the top row first. StoreKeepingDepth settles the alpha plane first, because
 * both the layout and the row copier depend on it. The document takes the raster only once the
 * copier has filled it.
 */
#include <array>

#include "document/codec_paths.h"
#include "raster/image_desc.h"
#include "raster/packed_rows.h"

namespace imageio3 {
namespace {

using RowCopy = void (*)(const uint8_t* rows, const uint8_t* alpha, const ImageDesc& raster);

template <int BytesPerPixel>
void CopyPixels(const uint8_t* rows, const uint8_t*, const ImageDesc& raster) {
    // Source rows carry DIB padding that is not copied: three 24-bit pixels fill 9 bytes of a
    // 12-byte source row.
    CopyRows(rows, DibStride(raster.width, BytesPerPixel * 8), raster.bits, raster.stride,
             int64_t{raster.width} * BytesPerPixel, raster.height, RowOrder::Flip);
}

// Packed rows become one colour-table index per byte, the layout their
// descriptor promises.
template <int Bits>
void UnpackIndexes(const uint8_t* rows, const uint8_t*, const ImageDesc& raster) {
    const int64_t sourceStride = DibStride(raster.width, Bits);
    for (int64_t r = 0; r < raster.height; ++r) {
        // Source row 0 is the bottom one, so with a height of 3 it lands in raster row 2.
        uint8_t* to = raster.bits + (raster.height - 1 - r) * raster.stride;
        ForEachIndex<Bits>(rows + r * sourceStride, raster.width,
                           [to](int64_t x, unsigned index) { to[x] = static_cast<uint8_t>(index); });
    }
}

// 24-bit rows and the alpha plane, both bottom row first, into blue, green, red, alpha.
void CopyWithAlpha(const uint8_t* rows, const uint8_t* alpha, const ImageDesc& raster) {
    const int64_t width = raster.width;
    const int64_t sourceStride = DibStride(width, 24);
    for (int64_t r = 0; r < raster.height; ++r) {
        const uint8_t* from = rows + r * sourceStride;
        // Unlike the colour rows, alpha rows have no padding: row r starts at exactly r * width.
        const uint8_t* opacity = alpha + r * width;
        uint8_t* to = raster.bits + (raster.height - 1 - r) * raster.stride;
        for (int64_t x = 0; x < width; ++x, to += 4, from += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = opacity[x];
        }
    }
}

struct KeptDepth {
    int32_t bitCount;
    RowCopy copy;
};

constexpr std::array kKeptDepths = {
    KeptDepth{32, CopyPixels<4>},    KeptDepth{24, CopyPixels<3>},    KeptDepth{16, CopyPixels<2>},
    KeptDepth{8, CopyPixels<1>},     KeptDepth{4, UnpackIndexes<4>},  KeptDepth{2, UnpackIndexes<2>},
    KeptDepth{1, UnpackIndexes<1>},
};

RowCopy CopyFor(int32_t bitCount, const uint8_t* alpha) {
    // Alpha wins over the depth, which holds only because UsableAlpha passes a plane for 24-bit
    // pictures alone.
    if (alpha) return CopyWithAlpha;
    for (const auto& entry : kKeptDepths)
        if (entry.bitCount == bitCount) return entry.copy;
    return nullptr;
}

const uint8_t* UsableAlpha(const BITMAPINFOHEADER& header, const uint8_t* alphaPlane) {
    return header.biBitCount == 24 ? alphaPlane : nullptr;
}

}  // namespace

int64_t KeptBytesPerPixel(const BITMAPINFOHEADER& header) {
    // Depths below 8 round up to one byte, matching UnpackIndexes; 24 bits counts as 4 even when
    // no alpha plane turns up.
    return header.biBitCount == 24 ? 4 : (header.biBitCount + 7) / 8;
}

int32_t StoreKeepingDepth(ImageDocument& document, const CodecPixels& pixels, std::unique_ptr<CodecImage> codec) {
    const int32_t bitCount = pixels.info.bmiHeader.biBitCount;
    const uint8_t* alpha = UsableAlpha(pixels.info.bmiHeader, codec->alphaPlane);
    const ImageDesc layout = DocumentLayout(pixels.size.width, pixels.size.height, alpha ? 32 : bitCount);
    const RowCopy copy = CopyFor(bitCount, alpha);
    // The codec object owns the alpha plane; without one it can go before the raster comes.
    if (!alpha) codec.reset();
    document.Describe(layout);
    // The document is already described here, so an unlisted depth or a failed allocation returns
    // 0 but leaves the new description in place.
    if (!copy) return 0;
    platform::PageBuffer raster = AllocateRaster(layout);
    if (!raster) return 0;
    ImageDesc rows = layout;
    rows.bits = raster.data();
    // The codec may be gone by now, so pixels.rows must not point into memory it owns.
    copy(pixels.rows, alpha, rows);
    document.Take(layout, std::move(raster));
    return 1;
}

}  // namespace imageio3
