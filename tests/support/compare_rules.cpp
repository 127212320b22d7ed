/*
 * Compares a decoded picture with a reference and describes the first mismatch in text, where an
 * empty string means a match. CompareWithReference checks the size from the manifest row, then
 * CompareByRule looks the rule up by name, checks the size of the reference image and runs the
 * rule's function. Those functions rest on two measures: PerPixel, which counts pixels outside a
 * tolerance, and Psnr25, which judges the overall error. Both skip pixels the reference does not
 * mark as opaque, and both index the two images alike, so sizes have to be checked before they
 * run.
 */
#include "compare_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace testsupport {
namespace {

using Rule = std::string (*)(const RgbPicture&, const PngImage&);

// Only a four-channel image can have transparent pixels; with any other channel count every pixel
// is compared.
bool Opaque(const PngImage& image, uint32_t x, uint32_t y) { return image.channels != 4 || image.Pixel(x, y)[3] == 255; }

std::string Size(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string SizeDiffers(uint32_t width, uint32_t height, uint32_t wantWidth, uint32_t wantHeight) {
    return "size " + Size(width, height) + " against " + Size(wantWidth, wantHeight);
}

std::string Describe(int count, uint32_t x, uint32_t y, const uint8_t* ours, const uint8_t* reference) {
    std::ostringstream text;
    text << count << " pixels differ, first at (" << x << "," << y << "): ours " << int{ours[0]} << ","
         << int{ours[1]} << "," << int{ours[2]} << " reference " << int{reference[0]} << "," << int{reference[1]}
         << "," << int{reference[2]};
    return text.str();
}

// Pixel by pixel; `equal` compares one channel given the channel's precision.
template <typename Equal>
std::string PerPixel(const RgbPicture& ours, const PngImage& reference, Equal equal) {
    int differing = 0;
    uint32_t firstX = 0, firstY = 0;
    for (uint32_t y = 0; y < reference.height; ++y)
        for (uint32_t x = 0; x < reference.width; ++x) {
            if (!Opaque(reference, x, y)) continue;
            const uint8_t* r = reference.Pixel(x, y);
            const uint8_t* o = ours.image.Pixel(x, y);
            bool same = true;
            for (size_t c = 0; c < 3; ++c) same = same && equal(o[c], r[c], ours.precision[c]);
            // The counter is raised for each differing pixel, but the position is kept only when
            // it was still zero, so the message names the first one in reading order.
            if (!same && differing++ == 0) firstX = x, firstY = y;
        }
    if (differing == 0) return {};
    return Describe(differing, firstX, firstY, ours.image.Pixel(firstX, firstY), reference.Pixel(firstX, firstY));
}

std::string Exact(const RgbPicture& ours, const PngImage& reference) { return CompareWithin(ours, reference, 0); }

std::string Within1(const RgbPicture& ours, const PngImage& reference) { return CompareWithin(ours, reference, 1); }

// Ignores the decoder's precision and compares the full 8-bit values, unlike Exact and Within1.
std::string Within2(const RgbPicture& ours, const PngImage& reference) {
    return PerPixel(ours, reference, [](int o, int r, int) { return std::abs(o - r) <= 2; });
}

// Means over 8 x 8 blocks, edge blocks over the pixels they have, rounded.
PngImage BlockMeans(const PngImage& image) {
    PngImage means;
    // Rounds up so a partial block counts: 17 pixels give 3 blocks, the last one a single column
    // wide. Every block therefore holds at least one pixel and count is never zero below.
    means.width = (image.width + 7) / 8;
    means.height = (image.height + 7) / 8;
    means.channels = 4;
    means.pixels.assign(static_cast<size_t>(means.width) * means.height * 4, 255);
    for (uint32_t by = 0; by < means.height; ++by)
        for (uint32_t bx = 0; bx < means.width; ++bx) {
            std::array<long, 3> sum{};
            long count = 0;
            for (uint32_t y = by * 8; y < std::min(image.height, by * 8 + 8); ++y)
                for (uint32_t x = bx * 8; x < std::min(image.width, bx * 8 + 8); ++x, ++count)
                    for (size_t c = 0; c < 3; ++c) sum[c] += image.Pixel(x, y)[c];
            uint8_t* mean = means.pixels.data() + (static_cast<size_t>(by) * means.width + bx) * 4;
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3, where plain division would give 2.
            for (size_t c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    return means;
}

std::string Psnr25(const PngImage& ours, const PngImage& reference) {
    double squares = 0;
    long samples = 0;
    for (uint32_t y = 0; y < reference.height; ++y)
        for (uint32_t x = 0; x < reference.width; ++x) {
            if (!Opaque(reference, x, y)) continue;
            for (size_t c = 0; c < 3; ++c, ++samples) {
                const double d = static_cast<double>(ours.Pixel(x, y)[c]) - reference.Pixel(x, y)[c];
                squares += d * d;
            }
        }
    // Covers a fully masked reference and identical pictures, both of which count as a match, and
    // keeps the division below away from zero.
    if (samples == 0 || squares == 0) return {};
    const double psnr = 10 * std::log10(255.0 * 255.0 * samples / squares);
    // 25 dB corresponds to a mean squared error of about 206, or roughly 14 levels per channel.
    if (psnr >= 25) return {};
    return "PSNR " + std::to_string(psnr) + " dB";
}

// Reduces only our side, since the reference already holds block means. The new picture's
// precision does not matter because Within2 ignores it.
std::string BlockMean8(const RgbPicture& ours, const PngImage& reference) {
    return Within2(RgbPicture{BlockMeans(ours.image)}, reference);
}

std::string BlockMean8Loose(const RgbPicture& ours, const PngImage& reference) {
    return Psnr25(BlockMeans(ours.image), reference);
}

std::string Loose(const RgbPicture& ours, const PngImage& reference) { return Psnr25(ours.image, reference); }

struct NamedRule {
    std::string_view name;
    Rule rule;
    bool blocks;  // the reference holds 8 x 8 block means
};

// The names are matched literally against the rule text passed in. The blocks flag must agree with
// the function, because it decides the reference size CompareByRule insists on before calling it.
constexpr std::array<NamedRule, 6> kRules{{
    {"exact", Exact, false},
    {"within1", Within1, false},
    {"jpeg", Within2, false},
    {"blockmean8", BlockMean8, true},
    {"blockmean8-loose", BlockMean8Loose, true},
    {"loose", Loose, false},
}};

// The picture's size is the renderer's choice; its shape is not. One pixel of
// rounding at either scale is allowed.
std::string SameShape(const RgbPicture& ours, const CorpusReference& row) {
    const double scale = static_cast<double>(ours.image.width) / row.width;
    const double expected = row.height * scale;
    // For a row of 100 x 50 rendered 200 wide, the scale is 2 and the expected height 100, so
    // heights from 97 to 103 pass.
    if (std::abs(ours.image.height - expected) <= scale + 1) return {};
    return "shape " + Size(ours.image.width, ours.image.height) + " against " +
           Size(static_cast<uint32_t>(row.width), static_cast<uint32_t>(row.height));
}

}  // namespace

std::string CompareWithin(const RgbPicture& ours, const PngImage& reference, int tolerance) {
    if (ours.image.width != reference.width || ours.image.height != reference.height)
        return SizeDiffers(ours.image.width, ours.image.height, reference.width, reference.height);
    return PerPixel(ours, reference, [tolerance](int o, int r, int bits) {
        // Drops the low bits the decoder never delivered before comparing. At 5 bits, 255 and 247
        // become 31 and 30, which is a difference of 1 and not 8.
        return std::abs((o >> (8 - bits)) - (r >> (8 - bits))) <= tolerance;
    });
}

std::string CompareByRule(const RgbPicture& ours, const PngImage& reference, std::string_view rule) {
    const auto found = std::find_if(kRules.begin(), kRules.end(), [&](const NamedRule& r) { return r.name == rule; });
    // An unknown name is reported as a difference, so a misspelt rule fails instead of passing
    // unnoticed.
    if (found == kRules.end()) return "unknown rule " + std::string(rule);
    const uint32_t width = found->blocks ? (ours.image.width + 7) / 8 : ours.image.width;
    const uint32_t height = found->blocks ? (ours.image.height + 7) / 8 : ours.image.height;
    if (reference.width != width || reference.height != height)
        return "reference image " + SizeDiffers(reference.width, reference.height, width, height);
    return found->rule(ours, reference);
}

std::string CompareByRule(const CodecOutput& ours, const PngImage& reference, std::string_view rule) {
    const auto picture = ToRgb(ours);
    return picture ? CompareByRule(*picture, reference, rule) : "the codec's rows do not form a DIB";
}

PngImage WithTransparencyOf(const PngImage& reference, const RgbPicture& ours) {
    // With different sizes the pixels cannot be paired, so the reference goes back unchanged and a
    // later comparison can report the size.
    if (ours.image.width != reference.width || ours.image.height != reference.height) return reference;
    PngImage marked{reference.width, reference.height, 4, {}};
    marked.pixels.reserve(static_cast<size_t>(reference.width) * reference.height * 4);
    for (uint32_t y = 0; y < reference.height; ++y)
        for (uint32_t x = 0; x < reference.width; ++x) {
            const uint8_t* pixel = reference.Pixel(x, y);
            // Only an alpha of exactly 0 on our side removes a pixel; partly transparent ones are
            // still compared. Our image must have four channels for this read.
            const bool clear = ours.image.Pixel(x, y)[3] == 0 || !Opaque(reference, x, y);
            marked.pixels.insert(marked.pixels.end(), {pixel[0], pixel[1], pixel[2], static_cast<uint8_t>(clear ? 0 : 255)});
        }
    return marked;
}

std::string CompareWithReference(const RgbPicture& ours, const PngImage& reference, const CorpusReference& row) {
    // The visual rule returns before the reference image is looked at; only the row's proportions
    // count.
    if (row.compare == "visual") return SameShape(ours, row);
    const auto width = static_cast<uint32_t>(row.width), height = static_cast<uint32_t>(row.height);
    // The true size is checked here because block means cannot tell it: pictures 17 and 24 pixels
    // wide both have 3 blocks across.
    if (ours.image.width != width || ours.image.height != height)
        return SizeDiffers(ours.image.width, ours.image.height, width, height);
    return CompareByRule(ours, reference, row.compare);
}

}  // namespace testsupport
