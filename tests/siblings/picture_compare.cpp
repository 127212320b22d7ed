/*
 * Measures how far a decoded picture is from its reference and judges the result by a named rule.
 * Compare gathers the largest channel difference and the PSNR in one pass, and CheckRule turns
 * them into an empty string or a message for the test to print.
 */
#include "picture_compare.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>

namespace testsupport {

Difference Compare(const DecodedPicture& picture, const PngImage& reference) {
    Difference result;
    double squares = 0;
    size_t samples = 0;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* bgr = picture.rows.data() + static_cast<size_t>(y) * picture.rowBytes();
        for (int x = 0; x < picture.width; ++x, bgr += 3) {
            const uint8_t* rgba = reference.Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (reference.channels == 4 && rgba[3] != 255) continue;
            for (int c = 0; c < 3; ++c) {
                // The picture stores blue first and the reference red first, so c = 0 compares
                // bgr[2] with rgba[0].
                const int delta = std::abs(int{bgr[2 - c]} - int{rgba[c]});
                result.maxDelta = std::max(result.maxDelta, delta);
                squares += double(delta) * delta;
                ++samples;
            }
        }
    }
    // Equal pictures, or no opaque pixel at all, give infinity. If every sample is off by 2, the
    // mean is 4 and the PSNR about 42.1 dB.
    const double meanSquare = samples ? squares / samples : 0;
    result.psnr = meanSquare == 0 ? std::numeric_limits<double>::infinity()
                                  : 10 * std::log10(255.0 * 255.0 / meanSquare);
    return result;
}

std::string CheckRule(const std::string& rule, const Difference& difference) {
    static const std::map<std::string, std::function<bool(const Difference&)>> kRules = {
        {"exact", [](const Difference& d) { return d.maxDelta == 0; }},
        {"jpeg", [](const Difference& d) { return d.maxDelta <= 2; }},
        {"loose", [](const Difference& d) { return d.psnr >= 25; }},
    };
    const auto found = kRules.find(rule);
    // A misspelt rule has to fail the test, not pass unnoticed.
    if (found == kRules.end()) return "unknown compare rule '" + rule + "'";
    if (found->second(difference)) return {};
    return "PSNR " + std::to_string(difference.psnr) + " dB, largest difference " +
           std::to_string(difference.maxDelta) + ", rule '" + rule + "'";
}

}  // namespace testsupport
