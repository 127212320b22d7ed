// The codec's own reading of a TIFF's samples, for the layouts libtiff's RGBA
// reader does not read, for samples wider than 8 bits, which that reader
// truncates, and for inks with a profile or alpha: every integer width up to 32
// bits, floats of 16, 24, 32 and 64 bits, contiguous or planar, strips or tiles.
// Each sample is reduced to 8 bits by rounding; associated alpha is divided out
// first, from the inks themselves for CMYK.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "dib_output.h"
#include "tiff_blocks.h"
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

// The samples the decoder reads: the colour ones, then alpha if there is one.
std::vector<uint16_t> SamplesRead(const TiffLayout& layout, const ColourModel& colour) {
    std::vector<uint16_t> samples(colour.channels);
    for (uint16_t c = 0; c < colour.channels; ++c) samples[c] = c;
    if (layout.alpha >= 0) samples.push_back(static_cast<uint16_t>(layout.alpha));
    return samples;
}

class SampleDecoder {
public:
    SampleDecoder(const TiffLayout& layout, const ColourModel& colour, SampleRead read)
        : layout_(layout),
          colour_(colour),
          read_(read),
          samples_(SamplesRead(layout, colour)),
          range_(1 / colour.scale.factor),
          divideSamples_(layout.premultiplied && colour.alphaOnSamples),
          divideColour_(layout.premultiplied && !colour.alphaOnSamples) {}

    bool Decode(TIFF* tiff, DecodedImage& out) {
        auto blocks = TiffBlocks::Open(tiff, layout_, samples_);
        if (!blocks) return false;
        if (layout_.alpha >= 0 && !AllocateAlpha(out)) return false;
        TiffRows rows(out, layout_.orientation);
        for (uint32_t first = 0; first < layout_.height; first += blocks->batchRows()) {
            const uint32_t count = std::min(blocks->batchRows(), layout_.height - first);
            blocks->Read(first, count);
            for (uint32_t row = 0; row < count; ++row) PutRow(*blocks, row, first + row, rows);
        }
        return true;
    }

private:
    void PutRow(const TiffBlocks& blocks, uint32_t batchRow, uint32_t y, TiffRows& out) const {
        std::array<TiffBlocks::Place, 5> places{};
        for (size_t s = 0; s < samples_.size(); ++s) places[s] = blocks.Locate(samples_[s], batchRow);
        const size_t channels = colour_.channels;
        std::array<double, kChunk * 4> stored;
        std::array<double, kChunk * 3> rgb;
        std::array<double, kChunk> alpha;
        for (uint32_t x0 = 0; x0 < layout_.width; x0 += kChunk) {
            const size_t count = std::min<size_t>(kChunk, layout_.width - x0);
            for (size_t i = 0; i < count; ++i) {
                const double alphaSample = layout_.alpha >= 0 ? Sample(places[channels], x0 + i) : 0;
                alpha[i] = layout_.alpha >= 0 ? colour_.scale(alphaSample) : 1;
                for (size_t c = 0; c < channels; ++c)
                    stored[i * channels + c] = Stored(places[c], x0 + i, alphaSample);
            }
            colour_.convert(colour_, stored.data(), count, rgb.data());
            for (size_t i = 0; i < count; ++i) {
                double* pixel = rgb.data() + i * 3;
                if (divideColour_ && alpha[i] > 0)
                    for (int c = 0; c < 3; ++c) pixel[c] = std::min(pixel[c] / alpha[i], 1.0);
                out.Put(y, static_cast<uint32_t>(x0 + i), ToByte(pixel[0]), ToByte(pixel[1]), ToByte(pixel[2]),
                        ToByte(alpha[i]));
            }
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

    const TiffLayout& layout_;
    const ColourModel& colour_;
    SampleRead read_;
    std::vector<uint16_t> samples_;
    double range_;  // of the stored samples
    bool divideSamples_;
    bool divideColour_;
};

std::optional<ColourModel> ReadableColour(TIFF* tiff, const TiffLayout& layout) {
    if (!SampleReaderFor(layout.kind, layout.bits)) return std::nullopt;
    auto colour = ColourModelFor(tiff, layout);
    if (!colour || !TiffBlocks::Readable(tiff, layout, SamplesRead(layout, *colour).size())) return std::nullopt;
    return colour;
}

}  // namespace

bool SamplesAccept(TIFF* tiff, const TiffLayout& layout) { return ReadableColour(tiff, layout).has_value(); }

bool OwnSamplesAccept(TIFF* tiff, const TiffLayout& layout) {
    const auto colour = ReadableColour(tiff, layout);
    const bool inksWithAlpha = layout.photometric == PHOTOMETRIC_SEPARATED && layout.alpha >= 0;
    return colour && (layout.bits > 8 || !colour->inkProfile.empty() || inksWithAlpha);
}

bool DecodeSamples(TIFF* tiff, const TiffLayout& layout, DecodedImage& out) {
    const SampleRead read = SampleReaderFor(layout.kind, layout.bits);
    auto colour = ColourModelFor(tiff, layout);
    if (!read || !colour) return false;
    MakeProfileTransform(*colour);
    return SampleDecoder(layout, *colour, read).Decode(tiff, out);
}

}  // namespace imgcodec
