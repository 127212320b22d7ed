/*
 * Sets up the memory a decoded picture lives in and hands finished pictures on. BeginOutput fills
 * the header first, because the stride, the alpha plane's size and ProduceWhole's buffer are all
 * derived from it. Colour rows lie OutputStride bytes apart, while the alpha plane is packed at
 * one byte per pixel without row padding. An opaque plane may be dropped, so code reading a result
 * must expect an empty one.
 */
#include "dib_output.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "raster/info_header.h"

namespace imgcodec {

bool BeginOutput(DecodedImage& out, int64_t width, int64_t height, int bitCount, DecodeWhat what) {
    // A size of 0 means refusal, and testing it first keeps refused dimensions away from the
    // narrowing casts below.
    const size_t size = CheckedDibSize(width, height, bitCount);
    if (size == 0) return false;
    auto& h = out.info.bmiHeader;
    h = imageio3::InfoHeader(static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<uint16_t>(bitCount),
                             static_cast<uint32_t>(size));
    h.biClrUsed = bitCount <= 8 ? 1u << bitCount : 0;
    // Describing a picture ends here, with out.bits left as it was.
    if (what == DecodeWhat::Header) return true;
    out.bits = PixelBuffer::Allocate(size);
    return static_cast<bool>(out.bits);
}

bool AllocateAlpha(DecodedImage& out) {
    const auto& h = out.info.bmiHeader;
    out.alpha = PixelBuffer::Allocate(static_cast<size_t>(h.biWidth) * static_cast<size_t>(h.biHeight));
    return static_cast<bool>(out.alpha);
}

// The masks take the place of the first three colour table entries, as little-endian 32-bit
// values: 0xF800 is stored as the bytes 00 F8 00 00. Call it after BeginOutput, which rewrites the
// header and with it biCompression.
void SetBitFields16(BITMAPINFO& info, uint32_t red, uint32_t green, uint32_t blue) {
    info.bmiHeader.biCompression = BI_BITFIELDS;
    const uint32_t masks[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        info.bmiColors[i] = RGBQUAD{static_cast<uint8_t>(masks[i]), static_cast<uint8_t>(masks[i] >> 8),
                                    static_cast<uint8_t>(masks[i] >> 16), static_cast<uint8_t>(masks[i] >> 24)};
}

void SplitBgraRow(const uint8_t* bgra, size_t width, uint8_t* bgr, uint8_t* alpha) {
    for (size_t x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        std::memcpy(bgr, bgra, 3);
        alpha[x] = bgra[3];
    }
}

void SettleAlpha(DecodedImage& out) {
    if (!out.alpha) return;
    const size_t width = static_cast<size_t>(out.info.bmiHeader.biWidth);
    const size_t height = static_cast<size_t>(out.info.bmiHeader.biHeight);
    const uint8_t* alpha = out.alpha.data();
    if (std::all_of(alpha, alpha + width * height, [](uint8_t a) { return a == 255; })) {
        out.alpha = PixelBuffer{};
        return;
    }
    // Steps of three bytes per pixel require the rows to be 24-bit.
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = OutputRow(out, y);
        const uint8_t* rowAlpha = alpha + y * width;
        for (size_t x = 0; x < width; ++x)
            if (rowAlpha[x] == 0) std::memset(row + 3 * x, 255, 3);
    }
}

bool AllocateAlpha(const RowTarget& rows, size_t width) {
    if (!rows.alpha) return true;
    *rows.alpha = PixelBuffer::Allocate(width * rows.height);
    return static_cast<bool>(*rows.alpha);
}

void DropOpaqueAlpha(PixelBuffer& plane) {
    if (plane && std::all_of(plane.data(), plane.data() + plane.size(), [](uint8_t a) { return a == 255; }))
        plane = PixelBuffer{};
}

// The header in `out` must already describe the picture. The producer receives the address of
// out.alpha and allocates the plane itself if it needs one.
bool ProduceWhole(RowProducer& rows, DecodedImage& out) {
    const size_t stride = OutputStride(out);
    const auto height = static_cast<size_t>(out.info.bmiHeader.biHeight);
    out.bits = PixelBuffer::Allocate(stride * height);
    return out.bits && rows.Produce(RowTarget{out.bits.data(), stride, height, false, &out.alpha});
}

bool DecodedRows::Produce(const RowTarget& rows) {
    const size_t stride = OutputStride(image_);
    const auto width = static_cast<size_t>(image_.info.bmiHeader.biWidth);
    // Whole strides are copied below, padding included, so a target with another stride or height
    // is refused.
    if (rows.stride != stride || rows.height != static_cast<size_t>(image_.info.bmiHeader.biHeight)) return false;
    // AllocateAlpha also succeeds when the caller wants no plane, which is why the loop tests
    // rows.alpha again.
    if (image_.alpha && !AllocateAlpha(rows, width)) return false;
    for (size_t y = 0; y < rows.height; ++y) {
        std::memcpy(rows.Row(y), OutputRow(image_, y), stride);
        if (image_.alpha && rows.alpha) std::memcpy(AlphaRow(rows, width, y), image_.alpha.data() + y * width, width);
    }
    return true;
}

}  // namespace imgcodec
