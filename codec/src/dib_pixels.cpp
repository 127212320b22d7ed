#include "dib_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "bmp_rle.h"
#include "dib_output.h"
#include "le_read.h"

namespace imgcodec {
namespace {

// One colour channel of a bit-field pixel, scaled over the full 0-255 range
// (the largest field value gives 255).
struct ScaledChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit ScaledChannel(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> shift : 0) {}

    uint8_t operator()(uint32_t pixel) const {
        const uint32_t value = (pixel & mask) >> shift;
        if (max == 255) return static_cast<uint8_t>(value);
        if (max == 0) return 0;
        return static_cast<uint8_t>((uint64_t{value} * 255 + max / 2) / max);
    }
};

struct RowContext {
    size_t width;
    size_t pixelBytes;  // bytes holding the pixels of one source row
    ScaledChannel red, green, blue, alpha;
};

using RowConverter = void (*)(const uint8_t* source, uint8_t* target, uint8_t* alpha, const RowContext& context);

void CopyRow(const uint8_t* source, uint8_t* target, uint8_t*, const RowContext& context) {
    std::memcpy(target, source, context.pixelBytes);
}

template <int kBytes>
void MaskedRow(const uint8_t* source, uint8_t* target, uint8_t* alpha, const RowContext& c) {
    for (size_t x = 0; x < c.width; ++x, source += kBytes, target += 3) {
        const uint32_t pixel = kBytes == 2 ? ReadLe16(source) : ReadLe32(source);
        target[0] = c.blue(pixel);
        target[1] = c.green(pixel);
        target[2] = c.red(pixel);
        if (alpha) alpha[x] = c.alpha(pixel);
    }
}

// The 16-bit layouts the module's row expander converts itself.
constexpr std::array<std::array<uint32_t, 3>, 3> kNative16{{
    {0xF800, 0x07E0, 0x001F},
    {0x7C00, 0x03E0, 0x001F},
    {0x0F00, 0x00F0, 0x000F},
}};

bool IsNative16(const DibMasks& m) {
    const std::array<uint32_t, 3> rgb{m.red, m.green, m.blue};
    return std::find(kNative16.begin(), kNative16.end(), rgb) != kNative16.end();
}

struct RowPlan {
    int outBits;
    RowConverter convert;
};

RowPlan PlanRows(const DibHeader& header, DibTarget target) {
    switch (header.bitCount) {
        case 16:
            if (target == DibTarget::Native && IsNative16(header.masks)) return {16, CopyRow};
            return {24, MaskedRow<2>};
        case 32:
            return {24, MaskedRow<4>};
        default:
            return {header.bitCount, CopyRow};
    }
}

bool DecodeRows(const DibHeader& header, std::span<const uint8_t> pixels, DecodeWhat what, DibTarget target,
                DecodedImage& out) {
    const uint64_t sourceStride = static_cast<uint64_t>(DibStride(header.width, header.bitCount));
    const uint64_t pixelBytes = static_cast<uint64_t>(imageio3::RowPixelBytes(header.width, header.bitCount));
    const uint64_t height = static_cast<uint64_t>(header.height);
    if (CheckedDibSize(header.width, header.height, header.bitCount) == 0 ||
        (height - 1) * sourceStride + pixelBytes > pixels.size())
        return false;

    const RowPlan plan = PlanRows(header, target);
    const int outBits = what == DecodeWhat::Header && target == DibTarget::Bgr24 ? 24 : plan.outBits;
    if (!BeginOutput(out, header.width, header.height, outBits, what)) return false;
    if (outBits == 16) SetBitFields16(out.info, header.masks.red, header.masks.green, header.masks.blue);
    if (what == DecodeWhat::Header) return true;

    const bool withAlpha = header.bitCount == 32 && header.masks.alpha != 0;
    if (withAlpha && !AllocateAlpha(out)) return false;
    const RowContext context{static_cast<size_t>(header.width), static_cast<size_t>(pixelBytes),
                             ScaledChannel(header.masks.red),  ScaledChannel(header.masks.green),
                             ScaledChannel(header.masks.blue), ScaledChannel(header.masks.alpha)};
    const size_t width = context.width;
    for (size_t row = 0; row < height; ++row) {
        const size_t outRow = header.topDown ? row : height - 1 - row;
        uint8_t* alpha = withAlpha ? out.alpha.data() + outRow * width : nullptr;
        plan.convert(pixels.data() + row * sourceStride, OutputRow(out, outRow), alpha, context);
    }
    if (withAlpha) {
        const uint8_t* plane = out.alpha.data();
        // Writers that fill the fourth byte with zero mean no alpha at all.
        if (std::all_of(plane, plane + width * height, [](uint8_t a) { return a == 0; })) out.alpha = PixelBuffer{};
        SettleAlpha(out);
    }
    return target == DibTarget::Native || ExpandIndexedToBgr(out);
}

bool DecodeRunLength(const DibHeader& header, std::span<const uint8_t> stream, DecodeWhat what, DibTarget target,
                     DecodedImage& out) {
    const int outBits = what == DecodeWhat::Header && target == DibTarget::Bgr24 ? 24 : 8;
    if (!BeginOutput(out, header.width, header.height, outBits, what)) return false;
    if (what == DecodeWhat::Header) return true;
    ExpandRle(stream, header.coding == DibCoding::Rle8 ? 8 : 4, header.width, header.height, out.bits.data(),
              OutputStride(out));
    return target == DibTarget::Native || ExpandIndexedToBgr(out);
}

}  // namespace

bool DecodeDibPixels(const DibHeader& header, std::span<const uint8_t> pixels, DecodeWhat what, DibTarget target,
                     DecodedImage& out) {
    const bool runLength = header.coding == DibCoding::Rle8 || header.coding == DibCoding::Rle4;
    const bool decoded = runLength ? DecodeRunLength(header, pixels, what, target, out)
                                   : DecodeRows(header, pixels, what, target, out);
    if (!decoded) return false;
    out.info.bmiHeader.biXPelsPerMeter = header.xPelsPerMeter;
    out.info.bmiHeader.biYPelsPerMeter = header.yPelsPerMeter;
    return true;
}

}  // namespace imgcodec
