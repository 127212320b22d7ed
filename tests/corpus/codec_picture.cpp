/*
 * Decodes a file through the codec and rearranges the result so that it can be compared pixel by
 * pixel. DecodeWithCodec collects the header, packed rows and alpha in the codec's own layout;
 * ToPicture checks the sizes, flips the rows and has ConvertRow expand them by bit depth into
 * RGBA. Each decode creates its own codec, and a step that fails ends in an empty optional.
 */
#include "codec_picture.h"

#include <bit>
#include <cstdlib>
#include <vector>

#include "imgcodec/codec_image.h"

namespace corpustest {
namespace {

struct Channel16 {
    uint32_t mask;
    int shift;
    int bits;
    // A zero mask needs its own case: countr_zero would give 32, and shifting a 32-bit value that
    // far is undefined. With no bits the channel comes out 0.
    explicit Channel16(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    // As the module expands it: the value's bits at the top of the byte.
    uint8_t operator()(uint32_t pixel) const {
        const uint32_t value = (pixel & mask) >> shift;
        // The low bits stay zero instead of being filled: a 5-bit 31 becomes 31 << 3 = 248, not
        // 255. The comparison therefore needs the channel's precision.
        return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
    }
};

// Writes pixel x of a bottom-up DIB row into the top-down RGBA picture.
bool ConvertRow(const BITMAPINFO& info, const uint8_t* row, uint8_t* rgba, CodecPicture& picture) {
    const auto& h = info.bmiHeader;
    const int width = h.biWidth;
    if (h.biBitCount <= 8) {
        const int bits = h.biBitCount;
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 starts at bit 4, the
            // shift is 8 - 4 - 4 = 0, and the low half of the byte is the index.
            const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
            const RGBQUAD& c = info.bmiColors[index];
            rgba[4 * x] = c.rgbRed, rgba[4 * x + 1] = c.rgbGreen, rgba[4 * x + 2] = c.rgbBlue;
        }
        return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    }
    if (h.biBitCount == 16) {
        // With BI_BITFIELDS the colour table's first three entries hold the masks as little-endian
        // words, so rgbBlue is the lowest byte.
        const auto mask = [&](int i) {
            const RGBQUAD& q = info.bmiColors[i];
            return static_cast<uint32_t>(q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16 | q.rgbReserved << 24);
        };
        const bool fields = h.biCompression == BI_BITFIELDS;
        const Channel16 red(fields ? mask(0) : 0x7C00), green(fields ? mask(1) : 0x03E0), blue(fields ? mask(2) : 0x1F);
        picture.precision = {red.bits, green.bits, blue.bits};
        for (int x = 0; x < width; ++x) {
            const uint32_t p = static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
            rgba[4 * x] = red(p), rgba[4 * x + 1] = green(p), rgba[4 * x + 2] = blue(p);
        }
        return true;
    }
    const int bytes = h.biBitCount / 8;
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = row + bytes * x;
        // DIB pixels are stored blue first. The fourth byte of a 32-bit pixel is ignored here;
        // alpha comes from the separate plane.
        rgba[4 * x] = p[2], rgba[4 * x + 1] = p[1], rgba[4 * x + 2] = p[0];
    }
    return h.biBitCount == 24 || h.biBitCount == 32;
}

}  // namespace

std::optional<CodecOutput> DecodeWithCodec(const std::filesystem::path& path) {
    auto codec = CreateCodecImage(0);
    CodecOutput output;
    if (!codec || !codec->DecodeImage(path.c_str()) || !codec->GetBITMAPINFO(&output.info)) return std::nullopt;
    output.bits.resize(codec->GetImgBitsBufSize());
    // Has to precede GetImgBitsBuffer, because ToPicture takes the first row delivered for the
    // bottom one.
    codec->SetTopDownBottomUp(1);
    if (output.bits.empty() || !codec->GetImgBitsBuffer(output.bits.data())) return std::nullopt;
    const auto& h = output.info.bmiHeader;
    if (codec->alphaPlane && h.biWidth > 0)
        output.alpha.assign(codec->alphaPlane, codec->alphaPlane + static_cast<size_t>(h.biWidth) * std::abs(h.biHeight));
    return output;
}

std::optional<CodecPicture> ToPicture(const CodecOutput& output) {
    const BITMAPINFO& info = output.info;
    const auto& h = info.bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0) return std::nullopt;
    CodecPicture picture;
    picture.header = h;
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    // DIB rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which gives (72 + 31) /
    // 32 * 4 = 12 bytes.
    const size_t stride = ((static_cast<size_t>(width) * h.biBitCount + 31) / 32) * 4;
    if (output.bits.size() < stride * static_cast<size_t>(height)) return std::nullopt;
    picture.image.width = width;
    picture.image.height = height;
    // Filled with 255 because ConvertRow writes just the colours, which leaves a picture without
    // an alpha plane opaque.
    picture.image.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    for (int i = 0; i < height; ++i) {
        const int y = height - 1 - i;  // the first row delivered is the bottom row
        uint8_t* rgba = picture.image.rgba.data() + static_cast<size_t>(y) * width * 4;
        if (!ConvertRow(info, output.bits.data() + static_cast<size_t>(i) * stride, rgba, picture)) return std::nullopt;
        // Indexed by i and not y: the alpha rows arrive in the same bottom-first order as the
        // pixels, but without padding.
        if (!output.alpha.empty())
            for (int x = 0; x < width; ++x) rgba[4 * x + 3] = output.alpha[static_cast<size_t>(i) * width + x];
    }
    return picture;
}

std::optional<BITMAPINFOHEADER> DecodeHeaderWithCodec(const std::filesystem::path& path) {
    auto codec = CreateCodecImage(0);
    BITMAPINFO info{};
    if (!codec || !codec->DecodeImageHeader(path.c_str()) || !codec->GetBITMAPINFO(&info)) return std::nullopt;
    return info.bmiHeader;
}

}  // namespace corpustest
