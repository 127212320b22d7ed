/*
 * Judges a decoded picture against its reference and returns a match or a text saying why not.
 * Compare settles the sizes first and then calls the function that the rule's name selects from a
 * table, so the pixel loops can read both images at the same coordinates without checks; "visual"
 * looks at the shape alone and reads no pixels. The other rules either tolerate a small error per
 * channel or accept an overall error by PSNR, on the full picture or on its 8 x 8 block means.
 */
#include "compare_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace corpustest {
namespace {

using Rule = Verdict (*)(const CodecPicture&, const RgbaImage&);

std::string Describe(int count, int x, int y, const uint8_t* ours, const uint8_t* reference) {
    std::ostringstream text;
    // The int conversions matter: a uint8_t sent to the stream would print as a character.
    text << count << " pixels differ, first at (" << x << "," << y << "): ours " << int{ours[0]} << ","
         << int{ours[1]} << "," << int{ours[2]} << " reference " << int{reference[0]} << "," << int{reference[1]}
         << "," << int{reference[2]};
    return text.str();
}

// Pixel by pixel; `equal` compares one channel given the channel's precision.
template <typename Equal>
Verdict PerPixel(const CodecPicture& ours, const RgbaImage& reference, Equal equal) {
    int differing = 0, firstX = 0, firstY = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const uint8_t* r = reference.Pixel(x, y);
            const uint8_t* o = ours.image.Pixel(x, y);
            // A pixel that is not opaque in the reference counts neither way, so a fully
            // transparent reference matches any picture of its size.
            if (r[3] != 255) continue;
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && equal(o[c], r[c], ours.precision[static_cast<size_t>(c)]);
            // The counter moves just for differing pixels, and its old value is 0 once, so the
            // first position in row order is kept.
            if (!same && differing++ == 0) firstX = x, firstY = y;
        }
    if (differing == 0) return {true, {}};
    return {false, Describe(differing, firstX, firstY, ours.image.Pixel(firstX, firstY), reference.Pixel(firstX, firstY))};
}

// Zero tolerance still applies at the delivered precision, so a 5-bit channel has to agree in its
// top 5 bits.
Verdict Exact(const CodecPicture& ours, const RgbaImage& reference) { return CompareWithin(ours, reference, 0); }

Verdict Within2(const CodecPicture& ours, const RgbaImage& reference) {
    // Compares the full 8-bit values and ignores the channel's precision, unlike CompareWithin.
    return PerPixel(ours, reference, [](int o, int r, int) { return std::abs(o - r) <= 2; });
}

// Shrinks a picture to one pixel per 8 x 8 block. Sizes round up, so a width of 17 gives 3 blocks,
// the last one a single column wide.
RgbaImage BlockMeans(const RgbaImage& image) {
    RgbaImage means;
    means.width = (image.width + 7) / 8;
    means.height = (image.height + 7) / 8;
    means.rgba.assign(static_cast<size_t>(means.width) * means.height * 4, 255);
    for (int by = 0; by < means.height; ++by)
        for (int bx = 0; bx < means.width; ++bx) {
            std::array<long, 3> sum{};
            long count = 0;
            // The limits cut edge blocks off at the picture's border, and count holds the pixels
            // really summed, so a narrow block still gets a true mean.
            for (int y = by * 8; y < std::min(image.height, by * 8 + 8); ++y)
                for (int x = bx * 8; x < std::min(image.width, bx * 8 + 8); ++x, ++count)
                    for (size_t c = 0; c < 3; ++c) sum[c] += image.Pixel(x, y)[c];
            uint8_t* mean = means.rgba.data() + (static_cast<size_t>(by) * means.width + bx) * 4;
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3.
            for (size_t c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    return means;
}

Verdict Psnr25(const RgbaImage& ours, const RgbaImage& reference) {
    double squares = 0;
    long samples = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            if (reference.Pixel(x, y)[3] != 255) continue;
            for (int c = 0; c < 3; ++c, ++samples) {
                const double d = static_cast<double>(ours.Pixel(x, y)[c]) - reference.Pixel(x, y)[c];
                squares += d * d;
            }
        }
    // Identical pictures would divide by zero below, and without an opaque pixel there is nothing
    // to judge.
    if (samples == 0 || squares == 0) return {true, {}};
    // The mean squared error set against the peak of 255. An even error of 14 levels gives about
    // 25.2 dB and passes the limit below; 15 gives about 24.6 dB and fails.
    const double psnr = 10 * std::log10(255.0 * 255.0 * samples / squares);
    if (psnr >= 25) return {true, {}};
    return {false, "PSNR " + std::to_string(psnr) + " dB"};
}

Verdict BlockMean8(const CodecPicture& ours, const RgbaImage& reference) {
    CodecPicture means;
    means.image = BlockMeans(ours.image);
    return Within2(means, reference);
}

Verdict BlockMean8Loose(const CodecPicture& ours, const RgbaImage& reference) {
    return Psnr25(BlockMeans(ours.image), reference);
}

Verdict Loose(const CodecPicture& ours, const RgbaImage& reference) { return Psnr25(ours.image, reference); }

struct NamedRule {
    std::string_view name;
    Rule rule;
    bool blocks;  // the reference holds 8 x 8 block means
};

// "visual" is not listed because Compare answers it before the lookup. A new rule needs a row
// here, with blocks set when its reference is stored as block means.
constexpr std::array<NamedRule, 5> kRules{{
    {"exact", Exact, false},
    {"jpeg", Within2, false},
    {"blockmean8", BlockMean8, true},
    {"blockmean8-loose", BlockMean8Loose, true},
    {"loose", Loose, false},
}};

// The picture's size is the renderer's choice; its shape is not. One pixel of
// rounding at either scale is allowed.
Verdict SameShape(const CodecPicture& ours, const Reference& reference) {
    // The width sets the scale and the height is tested against it. For a 100 x 50 reference, a
    // picture 200 wide has scale 2 and expected height 100, and heights from 97 to 103 pass.
    const double scale = static_cast<double>(ours.image.width) / reference.width;
    const double expected = reference.height * scale;
    if (std::abs(ours.image.height - expected) <= scale + 1) return {true, {}};
    return {false, "shape " + std::to_string(ours.image.width) + "x" + std::to_string(ours.image.height) +
                       " against " + std::to_string(reference.width) + "x" + std::to_string(reference.height)};
}

}  // namespace

Verdict CompareWithin(const CodecPicture& ours, const RgbaImage& reference, int tolerance) {
    // Has to come before PerPixel, which walks the reference's size and reads our picture at the
    // same positions.
    if (ours.image.width != reference.width || ours.image.height != reference.height)
        return {false, "size " + std::to_string(ours.image.width) + "x" + std::to_string(ours.image.height) +
                           " against " + std::to_string(reference.width) + "x" + std::to_string(reference.height)};
    return PerPixel(ours, reference, [tolerance](int o, int r, int bits) {
        // Both values drop the bits the codec did not deliver: at 5 bits, 248 and 255 both become
        // 31 and agree. The tolerance thus counts steps of the reduced precision.
        return std::abs((o >> (8 - bits)) - (r >> (8 - bits))) <= tolerance;
    });
}

Verdict Compare(const CodecPicture& ours, const RgbaImage& reference, const Reference& rule) {
    if (rule.rule == "visual") return SameShape(ours, rule);
    if (ours.image.width != rule.width || ours.image.height != rule.height)
        return {false, "size " + std::to_string(ours.image.width) + "x" + std::to_string(ours.image.height) +
                           " against " + std::to_string(rule.width) + "x" + std::to_string(rule.height)};
    const auto found = std::find_if(kRules.begin(), kRules.end(), [&](const NamedRule& r) { return r.name == rule.rule; });
    if (found == kRules.end()) return {false, "unknown rule " + rule.rule};
    // Our picture must have the full size even for a block rule; it is the reference image that is
    // smaller. Rounding up here has to agree with BlockMeans.
    const int expectedWidth = found->blocks ? (rule.width + 7) / 8 : rule.width;
    const int expectedHeight = found->blocks ? (rule.height + 7) / 8 : rule.height;
    if (reference.width != expectedWidth || reference.height != expectedHeight)
        return {false, "reference image has an unexpected size"};
    return found->rule(ours, reference);
}

}  // namespace corpustest
