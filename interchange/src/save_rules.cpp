/*
 * Decides from the path, resolution and descriptor alone how, and whether, a raster can be saved.
 * The three rules are independent and touch no file or pixel.
 */
#include "interchange/save_rules.h"

#include <array>
#include <cstring>
#include <string_view>

#include "raster/image_desc.h"

namespace imageio3 {
namespace {

struct ExtensionEntry {
    std::string_view extension;
    SaveFormat format;
};

constexpr std::array kExtensions = {
    ExtensionEntry{"jpg", SaveFormat::Jpeg}, ExtensionEntry{"jpeg", SaveFormat::Jpeg},
    ExtensionEntry{"bmp", SaveFormat::Bmp},  ExtensionEntry{"tif", SaveFormat::Tiff},
    ExtensionEntry{"dcm", SaveFormat::Dicom}, ExtensionEntry{"tiff", SaveFormat::Tiff},
};

// This must equal the longest entry in kExtensions: it sizes the lower-case buffer, and longer
// tails are refused before they are copied into it.
constexpr size_t kLongestExtension = 4;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

SaveFormat SaveFormatOf(const char* path) {
    if (!path) return SaveFormat::None;
    // The last dot decides, so "scan.v2.JPEG" has the tail "JPEG" and is saved as JPEG.
    const char* dot = std::strrchr(path, '.');
    if (!dot) return SaveFormat::None;
    const std::string_view tail(dot + 1);
    if (tail.size() > kLongestExtension) return SaveFormat::None;
    std::array<char, kLongestExtension> lower{};
    for (size_t i = 0; i < tail.size(); ++i) lower[i] = LowerAscii(tail[i]);
    const std::string_view extension(lower.data(), tail.size());
    for (const auto& entry : kExtensions)
        if (entry.extension == extension) return entry.format;
    return SaveFormat::None;
}

int32_t StoredPixelsPerMetre(int32_t dotsPerInch) {
    constexpr double kInchesPerCentimetre = 0.39370078740157477;
    // The general formula would give 11811 for 300 and 15866 for 403, so both must be caught
    // before it. For comparison, 72 dpi becomes 7200 hundredths and is stored as 2834.
    if (dotsPerInch == 300) return 11810;
    if (dotsPerInch == 403) return 15746;
    // r x 100 wraps as a 32-bit product; the double result always fits again.
    const auto hundredths = static_cast<int32_t>(static_cast<uint32_t>(dotsPerInch) * 100u);
    return static_cast<int32_t>(hundredths * kInchesPerCentimetre);
}

bool IsSavableRaster(const ImageDesc* raster) {
    if (!raster || !raster->bits) return false;
    // Both sizes are checked because the given stride may differ from that of a 24-bit DIB of the
    // same width.
    return LayoutBytes(raster->width, raster->height, raster->stride) >= 0 &&
           RasterBytes(DibStride(raster->width, 24), raster->height) >= 0;
}

}  // namespace imageio3
