// Building a decoder's result: the 40-byte header, zeroed rows, the alpha plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "decoded_image.h"

namespace imgcodec {

// Writes a header for width x height at bitCount (indexed depths get a full
// colour table, black until filled) and, for DecodeWhat::Image, allocates zeroed
// rows. False when CheckedDibSize refuses the picture or memory is short.
bool BeginOutput(DecodedImage& out, int64_t width, int64_t height, int bitCount, DecodeWhat what);
bool AllocateAlpha(DecodedImage& out);  // width x height, zeroed

inline size_t OutputStride(const DecodedImage& out) {
    return static_cast<size_t>(DibStride(out.info.bmiHeader.biWidth, out.info.bmiHeader.biBitCount));
}
inline uint8_t* OutputRow(DecodedImage& out, size_t row) { return out.bits.data() + row * OutputStride(out); }

// 16-bit rows described by bit-field masks (red, green, blue) after the header.
void SetBitFields16(BITMAPINFO& info, uint32_t red, uint32_t green, uint32_t blue);

// A colour sample premultiplied by alpha, divided out again and rounded.
inline uint8_t Unpremultiply(uint32_t colour, uint32_t alpha) {
    if (alpha == 0) return 0;
    const uint32_t value = (colour * 255 + alpha / 2) / alpha;
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// Blue, green, red, alpha pixels: the colours into a DIB row, alpha into its plane row.
void SplitBgraRow(const uint8_t* bgra, size_t width, uint8_t* bgr, uint8_t* alpha);

// Finishes an alpha plane: dropped when every pixel is opaque; otherwise every
// fully transparent pixel is made white, so 24-bit delivery prints it as paper.
void SettleAlpha(DecodedImage& out);

// The alpha row of picture row y in the plane a producer fills for `rows`.
inline uint8_t* AlphaRow(const RowTarget& rows, size_t width, size_t y) {
    return rows.alpha->data() + rows.Index(y) * width;
}
// Allocates the zeroed plane `rows` asks for; true when none is asked for.
bool AllocateAlpha(const RowTarget& rows, size_t width);
// Drops a plane in which every pixel is opaque.
void DropOpaqueAlpha(PixelBuffer& plane);

// A started picture's rows into a buffer of its own, top row first, with its
// alpha plane: how the formats that decode into the caller's rows decode whole.
bool ProduceWhole(RowProducer& rows, DecodedImage& out);

// A picture decoded whole, handed out when fetched: for the streams a container
// holds that only decode into a buffer of their own.
class DecodedRows final : public RowProducer {
public:
    explicit DecodedRows(DecodedImage image) : image_(std::move(image)) {}
    bool Produce(const RowTarget& rows) override;

private:
    DecodedImage image_;
};

}  // namespace imgcodec
