// WebP pictures through libwebp: lossy, lossless and with alpha, as 24-bit BGR
// with an alpha plane when some pixel is not opaque; of an animation the first
// frame on its canvas (libwebpdemux). A still picture decodes reduced through
// libwebp's scaling, which averages the pixels it drops.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "dib_output.h"
#include "format_table.h"
#include "reduction.h"

namespace imgcodec {
namespace {

struct AnimDecoderRelease {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The sides are tested here because DecodeAt casts them to unsigned, and a null input stops before
// libwebp reads it.
bool Features(Input in, WebPBitstreamFeatures& features) {
    return in.data && WebPGetFeatures(in.data, in.size, &features) == VP8_STATUS_OK && features.width > 0 &&
           features.height > 0;
}

// libwebp writes BGR straight into the DIB rows, or BGRA into a buffer that is
// then split into the rows and the alpha plane.
bool DecodeStill(Input in, bool alpha, uint32_t width, uint32_t height, unsigned reduction, DecodedImage& out) {
    WebPDecoderConfig config;
    // Initialisation fails when the header and the linked library disagree on the ABI, so it comes
    // before any option is set.
    if (!WebPInitDecoderConfig(&config)) return false;
    if (reduction > 1) {
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(width);
        config.options.scaled_height = static_cast<int>(height);
    }
    const size_t stride = OutputStride(out);
    PixelBuffer bgra = alpha ? PixelBuffer::Allocate(size_t{width} * height * 4) : PixelBuffer{};
    // An opaque picture leaves bgra empty on purpose, which is why the buffer test applies to the
    // alpha case alone.
    if (alpha && (!bgra || !AllocateAlpha(out))) return false;
    config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    // With external memory libwebp writes into the buffer given here and does not free it. It
    // checks stride and size against the picture and fails the decode when the rows would not fit.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = alpha ? bgra.data() : out.bits.data();
    config.output.u.RGBA.stride = static_cast<int>(alpha ? size_t{width} * 4 : stride);
    config.output.u.RGBA.size = alpha ? bgra.size() : out.bits.size();
    const bool decoded = WebPDecode(in.data, in.size, &config) == VP8_STATUS_OK;
    // Released before the result is looked at, so that a failed decode gives back libwebp's own
    // memory too.
    WebPFreeDecBuffer(&config.output);
    if (!decoded) return false;
    // For an opaque picture the loop runs zero times, as the rows are already in out.bits.
    for (size_t y = 0; alpha && y < height; ++y)
        SplitBgraRow(bgra.data() + y * width * 4, width, OutputRow(out, y), out.alpha.data() + y * width);
    return true;
}

bool DecodeFirstFrame(Input in, uint32_t width, uint32_t height, DecodedImage& out) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{in.data, in.size};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderRelease> decoder(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    // The output was sized from the bitstream features, and the loop below uses width as the
    // canvas pitch, so a canvas of another size would be read out of step or past its end.
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != width ||
        info.canvas_height != height)
        return false;
    // The canvas belongs to the decoder and lives no longer than it does, so its rows are split
    // before this function returns.
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas || !AllocateAlpha(out)) return false;
    for (size_t y = 0; y < height; ++y)
        SplitBgraRow(canvas + y * width * 4, width, OutputRow(out, y), out.alpha.data() + y * width);
    return true;
}

bool DecodeAt(Input in, DecodeWhat what, const MinimumSize* atLeast, DecodedImage& out) {
    WebPBitstreamFeatures features;
    if (!Features(in, features)) return false;
    const auto fullWidth = static_cast<uint32_t>(features.width);
    const auto fullHeight = static_cast<uint32_t>(features.height);
    // The limit applies to the full size, even when the reduced output would be small enough.
    if (CheckedDibSize(fullWidth, fullHeight, 24) == 0) return false;
    const bool animated = features.has_animation != 0;
    // Frames of an animation come from WebPAnimDecoder, which has no scaling option, so an
    // animated picture keeps reduction 1 whatever minimum was asked for.
    const unsigned reduction = atLeast && !animated ? ReductionFor(fullWidth, fullHeight, *atLeast) : 1;
    const uint32_t width = ReducedSide(fullWidth, reduction);
    const uint32_t height = ReducedSide(fullHeight, reduction);
    if (!BeginOutput(out, width, height, 24, what)) return false;
    if (what == DecodeWhat::Header) return true;
    const bool decoded = animated ? DecodeFirstFrame(in, width, height, out)
                                  : DecodeStill(in, features.has_alpha != 0, width, height, reduction, out);
    if (!decoded) return false;
    SettleAlpha(out);
    return true;
}

}  // namespace

bool RecogniseWebp(Input in) {
    // The length test comes first, so that twelve bytes can be read. Bytes 4 to 7 hold the RIFF
    // size, which is not compared with the input's.
    return in.data && in.size >= 12 && std::equal(in.data, in.data + 4, "RIFF") &&
           std::equal(in.data + 8, in.data + 12, "WEBP");
}

bool DecodeWebp(Input in, DecodeWhat what, DecodedImage& out) { return DecodeAt(in, what, nullptr, out); }

bool DecodeWebpReduced(Input in, MinimumSize atLeast, DecodedImage& out) {
    return DecodeAt(in, DecodeWhat::Image, &atLeast, out);
}

}  // namespace imgcodec
