// The codec's own reading of a TIFF's samples, for the layouts libtiff's RGBA
// reader does not read, for samples wider than 8 bits, which that reader
// truncates, and for inks with a profile or alpha: every integer width up to 32
// bits, floats of 16, 24, 32 and 64 bits, contiguous or planar, strips or tiles.
// Each sample is reduced to 8 bits by rounding; associated alpha is divided out
// first, from the inks themselves for CMYK.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "tiff_block_decode.h"
#include "tiff_colour.h"
#include "tiff_rows.h"
#include "tiff_routes.h"
#include "tiff_sample_reader.h"

namespace imgcodec {
namespace {

// Pixels converted together: enough to keep the per-pixel calls cheap, few
// enough for the stack.
constexpr size_t kChunk = 256;

uint8_t ToByte(double value) { return static_cast<uint8_t>(value * 255 + 0.5); }

class SampleDecoder final : public BlockDecode {
public:
    SampleDecoder(TIFF* tiff, const TiffLayout& layout, Input in, ColourModel colour, SampleRead read)
        : BlockDecode(tiff, layout, in, SamplesRead(layout, colour.channels)),
          colour_(std::move(colour)),
          read_(read),
          range_(1 / colour_.scale.factor),
          divideSamples_(layout.premultiplied && colour_.alphaOnSamples),
          divideColour_(layout.premultiplied && !colour_.alphaOnSamples) {}

private:
    void PutRow(const TiffBlocks& blocks, uint32_t batchRow, uint32_t y, TiffRows& out) const override {
        std::array<TiffBlocks::Place, 5> places{};
        for (size_t s = 0; s < samples_.size(); ++s) places[s] = blocks.Locate(samples_[s], batchRow);
        const size_t channels = colour_.channels;
        const bool withAlpha = layout_.alpha >= 0;
        std::array<double, kChunk * 4> stored;
        std::array<double, kChunk * 3> rgb;
        std::array<double, kChunk> alpha;
        std::array<uint8_t, kChunk * 3> bgr;
        std::array<uint8_t, kChunk> opacity;
        for (uint32_t x0 = 0; x0 < layout_.width; x0 += kChunk) {
            const size_t count = std::min<size_t>(kChunk, layout_.width - x0);
            for (size_t i = 0; i < count; ++i) {
                const double alphaSample = withAlpha ? Sample(places[channels], x0 + i) : 0;
                alpha[i] = withAlpha ? colour_.scale(alphaSample) : 1;
                for (size_t c = 0; c < channels; ++c)
                    stored[i * channels + c] = Stored(places[c], x0 + i, alphaSample);
            }
            colour_.convert(colour_, stored.data(), count, rgb.data());
            for (size_t i = 0; i < count; ++i) {
                double* pixel = rgb.data() + i * 3;
                if (divideColour_ && alpha[i] > 0)
                    for (int c = 0; c < 3; ++c) pixel[c] = std::min(pixel[c] / alpha[i], 1.0);
                for (int c = 0; c < 3; ++c) bgr[i * 3 + c] = ToByte(pixel[2 - c]);
                opacity[i] = ToByte(alpha[i]);
            }
            out.Put(y, x0, count, bgr.data(), withAlpha ? opacity.data() : nullptr);
        }
    }

    double Sample(const TiffBlocks::Place& place, size_t x) const {
        return read_(place.row, place.first + x * place.step, layout_.bits);
    }

    // A colour sample, with associated alpha divided out where it scales the
    // samples: in whole sample units, so that an 8-bit ink halfway between two
    // levels stays halfway.
    double Stored(const TiffBlocks::Place& place, size_t x, double alphaSample) const {
        const double sample = Sample(place, x);
        const double offset = colour_.scale.offset;
        const double alpha = std::min(alphaSample - offset, range_);
        if (!divideSamples_ || !(alpha > 0)) return sample;
        return offset + (sample - offset) * range_ / alpha;
    }

    ColourModel colour_;
    SampleRead read_;
    double range_;  // of the stored samples
    bool divideSamples_;
    bool divideColour_;
};

std::optional<ColourModel> ReadableColour(TIFF* tiff, const TiffLayout& layout) {
    if (!SampleReaderFor(layout.kind, layout.bits)) return std::nullopt;
    auto colour = ColourModelFor(tiff, layout);
    if (!colour || !TiffBlocks::Readable(tiff, layout, SamplesRead(layout, colour->channels).size()))
        return std::nullopt;
    return colour;
}

}  // namespace

bool SamplesAccept(TIFF* tiff, const TiffLayout& layout) { return ReadableColour(tiff, layout).has_value(); }

bool OwnSamplesAccept(TIFF* tiff, const TiffLayout& layout) {
    const auto colour = ReadableColour(tiff, layout);
    const bool inksWithAlpha = layout.photometric == PHOTOMETRIC_SEPARATED && layout.alpha >= 0;
    return colour && (layout.bits > 8 || !colour->inkProfile.empty() || inksWithAlpha);
}

std::unique_ptr<TiffDecode> StartSamples(TIFF* tiff, const TiffLayout& layout, Input in) {
    const SampleRead read = SampleReaderFor(layout.kind, layout.bits);
    auto colour = ColourModelFor(tiff, layout);
    if (!read || !colour) return nullptr;
    MakeProfileTransform(*colour);
    return std::make_unique<SampleDecoder>(tiff, layout, in, std::move(*colour), read);
}

}  // namespace imgcodec
