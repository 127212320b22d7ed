/*
 * Converts DIB rows of several depths into one top-first RGBA layout. ToRgb checks sizes, works
 * out where each stored row belongs in the picture and has ConvertRow fill in the colours, then
 * copies the alpha values over the opaque default. ConvertRow also records how many bits of each
 * channel carry information, so a comparison can allow for 16-bit pixels.
 */
#include "rgb_picture.h"

#include <bit>

namespace testsupport {
namespace {

struct Channel16 {
    uint32_t mask;
    int shift;
    int bits;
    // Mask 0x03E0 gives shift 5 and 5 bits. A zero mask is kept at shift 0 because countr_zero
    // would return 32, too large a shift for a 32-bit value.
    explicit Channel16(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    // As the module expands it: the value's bits at the top of the byte.
    uint8_t operator()(uint32_t pixel) const {
        const uint32_t value = (pixel & mask) >> shift;
        // The low bits are left zero rather than filled by replication: a full 5-bit value of 31
        // becomes 248, not 255. Fields wider than 8 bits lose their low bits.
        return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
    }
};

// One DIB row into RGB of an RGBA row; false for a depth no DIB has.
bool ConvertRow(const BITMAPINFO& info, const uint8_t* row, uint8_t* rgba, RgbPicture& picture) {
    const auto& h = info.bmiHeader;
    const int width = h.biWidth;
    if (h.biBitCount <= 8) {
        const int bits = h.biBitCount;
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            // The leftmost pixel sits in the highest bits of a byte. With 4 bits and x = 3, bit is
            // 12, so byte 1 is shifted by 0 and its low nibble is the index.
            const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            const RGBQUAD& c = info.bmiColors[index];
            rgba[4 * x] = c.rgbRed, rgba[4 * x + 1] = c.rgbGreen, rgba[4 * x + 2] = c.rgbBlue;
        }
        return true;
    }
    if (h.biBitCount == 16) {
        const bool fields = h.biCompression == BI_BITFIELDS;
        // Without BI_BITFIELDS the pixel is 5-5-5 and its top bit is ignored.
        const Channel16 red(fields ? BitFieldMask(info, 0) : 0x7C00), green(fields ? BitFieldMask(info, 1) : 0x03E0),
            blue(fields ? BitFieldMask(info, 2) : 0x1F);
        picture.precision = {red.bits, green.bits, blue.bits};
        for (int x = 0; x < width; ++x) {
            const uint32_t p = static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
            rgba[4 * x] = red(p), rgba[4 * x + 1] = green(p), rgba[4 * x + 2] = blue(p);
        }
        return true;
    }
    if (h.biBitCount != 24 && h.biBitCount != 32) return false;
    const int bytes = h.biBitCount / 8;
    for (int x = 0; x < width; ++x) {
        // Stored as blue, green, red. The fourth byte of a 32-bit pixel is skipped, so alpha comes
        // only from the separate plane.
        const uint8_t* p = row + bytes * x;
        rgba[4 * x] = p[2], rgba[4 * x + 1] = p[1], rgba[4 * x + 2] = p[0];
    }
    return true;
}

}  // namespace

uint32_t BitFieldMask(const BITMAPINFO& info, int i) {
    const RGBQUAD& q = info.bmiColors[i];
    // The blue byte is the lowest: a mask of 0xF800 is held as blue 0x00 and green 0xF8.
    return static_cast<uint32_t>(q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16 | q.rgbReserved << 24);
}

std::optional<RgbPicture> ToRgb(const BITMAPINFO& info, std::span<const uint8_t> bits,
                                std::span<const uint8_t> alpha, RowOrder order) {
    const auto& h = info.bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0) return std::nullopt;
    const auto width = static_cast<uint32_t>(h.biWidth);
    // The sign of biHeight is dropped; the order argument alone decides which row is the top.
    const auto height = static_cast<uint32_t>(std::abs(h.biHeight));
    const size_t stride = DibRowBytes(h.biWidth, h.biBitCount);
    if (bits.size() < stride * height) return std::nullopt;
    if (!alpha.empty() && alpha.size() < static_cast<size_t>(width) * height) return std::nullopt;
    RgbPicture picture;
    picture.image.width = width;
    picture.image.height = height;
    picture.image.channels = 4;
    // Filling with 255 makes the picture opaque, since ConvertRow doesn't write the fourth byte.
    picture.image.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
    for (uint32_t i = 0; i < height; ++i) {
        // With 3 rows stored bottom first, stored row 0 goes to picture row 2.
        const uint32_t y = order == RowOrder::BottomFirst ? height - 1 - i : i;
        uint8_t* rgba = picture.image.pixels.data() + static_cast<size_t>(y) * width * 4;
        if (!ConvertRow(info, bits.data() + i * stride, rgba, picture)) return std::nullopt;
        // Alpha is indexed by the stored row i, like the colours, but its rows are width bytes
        // long without padding.
        if (!alpha.empty())
            for (uint32_t x = 0; x < width; ++x) rgba[4 * x + 3] = alpha[static_cast<size_t>(i) * width + x];
    }
    return picture;
}

std::optional<RgbPicture> ToRgb(const CodecOutput& output) {
    return ToRgb(output.info, output.bits, output.alpha, output.order);
}

}  // namespace testsupport
