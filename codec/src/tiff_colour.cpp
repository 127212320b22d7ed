/*
 * Turns a TIFF's stored colour samples into red, green and blue from 0 to 1, by a table that pairs
 * each photometric interpretation with a prepare and a convert function. ColourModelFor picks the
 * row, fills a ColourModel and runs prepare, which reads the tags, refuses what it cannot
 * interpret and may swap in another converter. The caller then runs model.convert over runs of
 * pixels, and the converters rely on the ranges and divisors that prepare checked.
 * MakeProfileTransform comes between the two steps when an ink profile is to be used.
 */
#include "tiff_colour.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tiff_profile.h"

namespace imgcodec {
namespace {

void ConvertGrey(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    for (size_t i = 0; i < count; ++i, rgb += 3) rgb[0] = rgb[1] = rgb[2] = model.scale(samples[i]);
}

void ConvertWhiteIsZero(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    for (size_t i = 0; i < count; ++i, rgb += 3) rgb[0] = rgb[1] = rgb[2] = 1 - model.scale(samples[i]);
}

// Treats the run as one flat list, so the samples must be packed three to a pixel with no alpha
// between them.
void ConvertRgb(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    for (size_t i = 0; i < count * 3; ++i) rgb[i] = model.scale(samples[i]);
}

// Black ink dims what the other three leave: cyan 0.5 with black 0.5 gives red (1 - 0.5) * 0.5 =
// 0.25.
void ConvertCmyk(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    for (size_t i = 0; i < count; ++i, samples += 4, rgb += 3) {
        const double paper = 1 - model.scale(samples[3]);
        for (int c = 0; c < 3; ++c) rgb[c] = (1 - model.scale(samples[c])) * paper;
    }
}

// 8-bit inks in whole levels (an ink with alpha divided out rounded half up),
// mixed and rounded down as libtiff's RGBA reader does, so that CMYK reads alike
// by either route.
void ConvertCmyk8(const ColourModel&, const double* samples, size_t count, double* rgb) {
    // Takes raw sample values, not scaled ones. Dividing alpha out can push an ink past 255, hence
    // the clamp; an ink of 127.5 rounds to 128 and leaves 127.
    const auto clear = [](double ink) { return 255 - std::lround(std::clamp(ink, 0.0, 255.0)); };
    for (size_t i = 0; i < count; ++i, samples += 4, rgb += 3) {
        const long paper = clear(samples[3]);
        // The division by 255 inside the cast is on integers and drops the fraction: paper 200 and
        // clear 100 give 20000 / 255 = 78, and then 78 / 255.0. Moving the cast inwards would lose
        // that rounding down.
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<double>(paper * clear(samples[c]) / 255) / 255;
    }
}

// Inks through the file's profile, 16 bits a sample so that wide samples keep
// their precision.
void ConvertProfiledCmyk(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    constexpr size_t kBatch = 64;
    std::array<uint16_t, kBatch * 4> inks;
    std::array<uint8_t, kBatch * 3> bgr;
    for (size_t done = 0; done < count; done += kBatch) {
        // The last batch may be short: 150 pixels go as 64, 64 and 22.
        const size_t pixels = std::min(kBatch, count - done);
        for (size_t i = 0; i < pixels * 4; ++i)
            inks[i] = static_cast<uint16_t>(model.scale(samples[done * 4 + i]) * 65535 + 0.5);
        // The transform writes blue first, so the loop below reads each pixel's bytes backwards.
        model.profile.Convert(inks.data(), bgr.data(), pixels);
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c) rgb[(done + i) * 3 + c] = bgr[i * 3 + 2 - c] / 255.0;
    }
}

void ConvertPalette(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    for (size_t i = 0; i < count; ++i, rgb += 3) {
        // The sample is a raw index, not a scaled one. An index past the table takes the last
        // entry; mapSize must not be 0, or the subtraction would wrap, and PreparePalette sets it
        // to a power of two.
        const auto index = std::min(static_cast<uint32_t>(samples[i]), model.mapSize - 1);
        for (int c = 0; c < 3; ++c) rgb[c] = (model.map[c][index] >> model.mapShift) / 255.0;
    }
}

// NaN fails the first comparison and so becomes 0.
double Clip(double value) { return value > 0 ? (value < 1 ? value : 1) : 0; }

// Undoes the luma equation: red and blue come from their differences to luma, and green is what
// remains of luma once their weighted shares are taken out. Green uses red and blue before
// clipping, since clipped values would shift it. The divisors span and lumaGreen are non-zero
// because PrepareYCbCr refuses the file otherwise.
void ConvertYCbCr(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    const auto& [lumaRed, lumaGreen, lumaBlue] = model.luma;
    for (size_t i = 0; i < count; ++i, samples += 3, rgb += 3) {
        const double y = (samples[0] - model.black[0]) / model.span[0];
        // With the default 8-bit codes, black is 128 and span 127, so code 128 gives 0 and code
        // 255 gives 127 / 255, just under one half.
        const double cb = (samples[1] - model.black[1]) / model.span[1] * model.chroma;
        const double cr = (samples[2] - model.black[2]) / model.span[2] * model.chroma;
        const double red = y + cr * (2 - 2 * lumaRed);
        const double blue = y + cb * (2 - 2 * lumaBlue);
        rgb[0] = Clip(red);
        rgb[1] = Clip((y - lumaBlue * blue - lumaRed * red) / lumaGreen);
        rgb[2] = Clip(blue);
    }
}

// The inverse of the CIE L*a*b* curve: a cube above 6/29 and a straight line below it. Both give
// about 0.008856 at the join, so there is no step.
double FromLabCurve(double t) {
    constexpr double kDelta = 6.0 / 29;
    return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29);
}

// Clipping first keeps negative values, which colours outside sRGB produce, away from pow.
double SrgbEncode(double linear) {
    const double v = Clip(linear);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// L* over the sample range; a* and b* signed (CIELab) or offset by half the
// range (ICCLab), in steps of 1/256 at 16 bits.
void ConvertLab(const ColourModel& model, const double* samples, size_t count, double* rgb) {
    const double range = std::ldexp(1.0, model.bits);
    const double unit = model.bits == 16 ? 256 : 1;
    // At 8 bits a stored 200 means 200 - 128 = 72 when offset and 200 - 256 = -56 when signed. At
    // 16 bits a signed 65280 is -256 / 256 = -1.
    const auto chroma = [&](double stored) {
        if (model.offsetChroma) return (stored - range / 2) / unit;
        return (stored >= range / 2 ? stored - range : stored) / unit;
    };
    for (size_t i = 0; i < count; ++i, samples += 3, rgb += 3) {
        // The top code gives L* 100 and fy 1, which is the white itself; code 0 gives 16 / 116,
        // which the curve takes to 0.
        const double fy = (samples[0] / (range - 1) * 100 + 16) / 116;
        const double xyz[3] = {FromLabCurve(fy + chroma(samples[1]) / 500), FromLabCurve(fy),
                               FromLabCurve(fy - chroma(samples[2]) / 200)};
        // These X, Y and Z are relative to the white point; PrepareLab has already multiplied the
        // white into the matrix.
        for (int c = 0; c < 3; ++c)
            rgb[c] = SrgbEncode(model.toRgb[c][0] * xyz[0] + model.toRgb[c][1] * xyz[1] + model.toRgb[c][2] * xyz[2]);
    }
}

// Nothing to look up or refuse; it fills the prepare slot, which ColourModelFor calls without a
// null check.
bool PrepareScaled(TIFF*, const TiffLayout&, ColourModel&) { return true; }

// Refuses ink sets other than CMYK, whose four samples would not mean these inks. The profile is
// just noted here, and the converter chosen here stays in use unless MakeProfileTransform replaces
// it.
bool PrepareInks(TIFF* tiff, const TiffLayout& layout, ColourModel& model) {
    uint16_t inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
    if (inks != INKSET_CMYK) return false;
    model.alphaOnSamples = true;
    if (layout.kind == SampleKind::Integer && layout.bits == 8) model.convert = ConvertCmyk8;
    const auto profile = EmbeddedTiffProfile(tiff);
    if (IccTransform::Suits(profile, IccSource::Cmyk16)) model.inkProfile = profile;
    return true;
}

// Colour maps of 8-bit values are read as such, as libtiff's RGBA reader does;
// others by their high byte, which is what writers that scale by 256 or 257 put there.
bool PreparePalette(TIFF* tiff, const TiffLayout& layout, ColourModel& model) {
    // The depth limit also keeps the table size, 1 << bits, at 65536 or less.
    if (layout.kind != SampleKind::Integer || layout.bits > 16) return false;
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return false;
    // The tables belong to libtiff, so the model is good for as long as the TIFF stays open on
    // this directory.
    model.map[0] = red;
    model.map[1] = green;
    model.map[2] = blue;
    model.mapSize = 1u << layout.bits;
    // One entry of 256 or more in any of the three maps makes all of them 16-bit: 0xABCD then
    // reads as 0xAB.
    const auto wide = [](uint16_t entry) { return entry >= 256; };
    const bool eightBit = std::none_of(red, red + model.mapSize, wide) && std::none_of(green, green + model.mapSize, wide) &&
                          std::none_of(blue, blue + model.mapSize, wide);
    model.mapShift = eightBit ? 0 : 8;
    return true;
}

// Full-resolution YCbCr only; subsampled and JPEG-coded YCbCr is libtiff's RGBA reader's.
bool PrepareYCbCr(TIFF* tiff, const TiffLayout& layout, ColourModel& model) {
    uint16_t horizontal = 0;
    uint16_t vertical = 0;
    uint16_t compression = COMPRESSION_NONE;
    float* stored = nullptr;
    float* coefficients = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (layout.kind != SampleKind::Integer || horizontal != 1 || vertical != 1 || compression == COMPRESSION_JPEG ||
        compression == COMPRESSION_OJPEG)
        return false;
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRCOEFFICIENTS, &coefficients) || !coefficients) return false;
    // Without ReferenceBlackWhite the codes span the sample range, chroma
    // centred; libtiff's own default is for 8 bits only.
    const double range = std::ldexp(1.0, layout.bits) - 1;
    // At 8 bits the defaults are 0 to 255 for luma and 128 to 255 for chroma.
    const auto top = static_cast<float>(range);
    const auto centre = static_cast<float>((range + 1) / 2);
    const float defaults[6] = {0, top, centre, top, centre, top};
    // Asks without libtiff's defaults, so that a missing tag falls through to the ones above.
    const float* reference = TIFFGetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, &stored) && stored ? stored : defaults;
    for (int c = 0; c < 3; ++c) {
        // The tag holds black and white in pairs, one pair per channel. The span between them
        // becomes a divisor, so zero or non-finite spans are refused.
        model.black[c] = reference[2 * c];
        model.span[c] = reference[2 * c + 1] - reference[2 * c];
        model.luma[c] = coefficients[c];
        if (!std::isfinite(model.span[c]) || model.span[c] == 0 || !std::isfinite(model.luma[c])) return false;
    }
    // The chroma span covers half the codes: at 8 bits, 127 / 255.
    model.chroma = std::floor(range / 2) / range;
    // ConvertYCbCr divides by the green weight.
    return model.luma[1] > 0;
}

using Matrix = std::array<std::array<double, 3>, 3>;

// The product applies b first and then a to a column of values.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) product[r][c] += a[r][k] * b[k][c];
    return product;
}

// The file's white point (D50 unless the file says otherwise) adapted to sRGB's
// D65 by the Bradford transform, then sRGB's primaries.
bool PrepareLab(TIFF* tiff, const TiffLayout& layout, ColourModel& model) {
    if (layout.kind != SampleKind::Integer || (layout.bits != 8 && layout.bits != 16)) return false;
    float* white = nullptr;
    // Written as a negation so that a NaN is refused too; white[1] is the divisor below.
    if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_WHITEPOINT, &white) || !white || !(white[1] > 0)) return false;
    // From x, y to X, Y, Z with Y at 1: x 0.3457 and y 0.3585 give about 0.9643, 1 and 0.8251.
    const double source[3] = {white[0] / white[1], 1, (1 - white[0] - white[1]) / white[1]};
    constexpr double kD65[3] = {0.95047, 1, 1.08883};
    constexpr Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    constexpr Matrix kBradfordInverse{
        {{0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}}};
    constexpr Matrix kSrgb{{{3.2404542, -1.5371385, -0.4985314},
                            {-0.9692660, 1.8760108, 0.0415560},
                            {0.0556434, -0.2040259, 1.0572252}}};
    Matrix scale{};
    for (int r = 0; r < 3; ++r) {
        double from = 0;
        double to = 0;
        for (int c = 0; c < 3; ++c) {
            from += kBradford[r][c] * source[c];
            to += kBradford[r][c] * kD65[c];
        }
        // Each row is one cone response of the file's white, about to be divided by; near zero or
        // non-finite, it gives no usable scale.
        if (!(std::abs(from) > 1e-9) || !std::isfinite(from)) return false;
        scale[r][r] = to / from;
    }
    // Reads from right to left: XYZ to cone responses, scaled from white to white, back to XYZ,
    // then to linear sRGB.
    const Matrix toRgb = Multiply(kSrgb, Multiply(kBradfordInverse, Multiply(scale, kBradford)));
    // Scaling each column by the source white lets ConvertLab pass XYZ relative to white.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) model.toRgb[r][c] = toRgb[r][c] * source[c];
    return true;
}

bool PrepareIccLab(TIFF* tiff, const TiffLayout& layout, ColourModel& model) {
    model.offsetChroma = true;
    return PrepareLab(tiff, layout, model);
}

// One row of the table: the fewest colour channels the file must have, a prepare step that returns
// false to refuse the file, and the converter used unless prepare sets another.
struct Interpretation {
    uint16_t photometric;
    uint16_t channels;
    bool (*prepare)(TIFF* tiff, const TiffLayout& layout, ColourModel& model);
    void (*convert)(const ColourModel& model, const double* samples, size_t count, double* rgb);
};

constexpr std::array<Interpretation, 8> kInterpretations{{
    {PHOTOMETRIC_MINISWHITE, 1, PrepareScaled, ConvertWhiteIsZero},
    {PHOTOMETRIC_MINISBLACK, 1, PrepareScaled, ConvertGrey},
    {PHOTOMETRIC_RGB, 3, PrepareScaled, ConvertRgb},
    {PHOTOMETRIC_PALETTE, 1, PreparePalette, ConvertPalette},
    {PHOTOMETRIC_SEPARATED, 4, PrepareInks, ConvertCmyk},
    {PHOTOMETRIC_YCBCR, 3, PrepareYCbCr, ConvertYCbCr},
    {PHOTOMETRIC_CIELAB, 3, PrepareLab, ConvertLab},
    {PHOTOMETRIC_ICCLAB, 3, PrepareIccLab, ConvertLab},
}};

}  // namespace

std::optional<ColourModel> ColourModelFor(TIFF* tiff, const TiffLayout& layout) {
    for (const auto& interpretation : kInterpretations) {
        if (interpretation.photometric != layout.photometric) continue;
        ColourModel model;
        model.channels = interpretation.channels;
        model.convert = interpretation.convert;
        model.scale = ScaleFor(layout);
        model.bits = layout.bits;
        // Runs after convert is set, because PrepareInks may replace it. Colour channels beyond
        // those needed are accepted, fewer are not.
        if (layout.colourChannels < model.channels || !interpretation.prepare(tiff, layout, model)) return std::nullopt;
        return model;
    }
    return std::nullopt;
}

// Must follow ColourModelFor, which notes the profile. The converter changes once the transform
// exists, so ConvertProfiledCmyk does not run without one.
void MakeProfileTransform(ColourModel& model) {
    if (model.inkProfile.empty()) return;
    model.profile = IccTransform(model.inkProfile, IccSource::Cmyk16);
    if (model.profile) model.convert = ConvertProfiledCmyk;
}

}  // namespace imgcodec
