/*
 * Brings an opened picture into a host raster along one of three routes: turned upright and
 * centred in a target, resampled by the module straight into a target, or read at its own size.
 * The upright route sizes the picture as it will look after turning, has the module fill a raster
 * with the sides as stored, then turns and pastes it.
 */
#include "read_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "orientation.h"

namespace host {
namespace {

// The largest side ReadUpright resamples to when a picture fills its target.
constexpr double kLargestSide = 65535;

// `picture` scaled, keeping its proportions, to lie inside (fit) or cover (fill) `target`.
std::optional<Size> Scaled(Size picture, Size target, bool fill) {
    // 4000x3000 into 240x176 gives ratios 0.06 and 0.0587: fit takes the smaller for 235x176, fill
    // the larger for 240x180.
    const double sx = static_cast<double>(target.width) / picture.width;
    const double sy = static_cast<double>(target.height) / picture.height;
    const double scale = fill ? std::max(sx, sy) : std::min(sx, sy);
    // A very thin picture could round to no pixels: 10000x10 fitted into 100x100 has height 0.1,
    // raised to 1.
    const double width = std::max(1.0, std::round(picture.width * scale));
    const double height = std::max(1.0, std::round(picture.height * scale));
    // Tested while still double, because casting a value beyond int32_t is undefined.
    if (width > kLargestSide || height > kLargestSide) return std::nullopt;
    return Size{static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

// Copies `source` into `target` with its top left corner at (left, top), either
// of which may be negative; what falls outside is cropped.
void Paste(const HostRaster& source, HostRaster& target, int32_t left, int32_t top) {
    const int32_t x0 = std::max(0, -left);
    const int32_t x1 = std::min(source.desc.width, target.desc.width - left);
    // An empty span must stop here; a negative difference cast to size_t would become a huge copy
    // length.
    if (x1 <= x0) return;
    for (int32_t y = std::max(0, -top); y < std::min(source.desc.height, target.desc.height - top); ++y)
        std::memcpy(target.Pixel(left + x0, top + y), source.Pixel(x0, y), 3 * static_cast<size_t>(x1 - x0));
}

}  // namespace

std::optional<HostRaster> ReadUpright(const OpenPicture& picture, Size target, uint8_t mode, uint16_t orientation) {
    const imageio3::ImageDesc& header = picture.header();
    if (header.width <= 0 || header.height <= 0) return std::nullopt;
    const bool swaps = SwapsSides(orientation);
    const Size upright = swaps ? Size{header.height, header.width} : Size{header.width, header.height};
    const auto scaled = Scaled(upright, target, mode == imageio3::kDeliverFill);
    if (!scaled) return std::nullopt;
    // The module delivers pixels unturned, so the upright sides are swapped back.
    HostRaster stored(swaps ? scaled->height : scaled->width, swaps ? scaled->width : scaled->height);
    // Fit serves fill as well, since this raster already has the picture's proportions.
    if (!picture.Read(imageio3::kDeliverFit, stored.desc)) return std::nullopt;
    const HostRaster turned = Upright(std::move(stored), orientation);
    HostRaster placed(target.width, target.height);
    // When filling, an offset can be negative: 240 wide in 200 gives -20, and Paste drops 20
    // columns at each side.
    Paste(turned, placed, (target.width - turned.desc.width) / 2, (target.height - turned.desc.height) / 2);
    return placed;
}

std::optional<HostRaster> ReadPicture(const OpenPicture& picture, const ReadSpec& spec) {
    const uint16_t orientation = spec.autoOrient ? picture.Orientation() : 0;
    if (spec.target) {
        if (spec.autoOrient) return ReadUpright(picture, *spec.target, spec.targetMode, orientation);
        HostRaster raster(spec.target->width, spec.target->height);
        if (!picture.Read(spec.targetMode, raster.desc)) return std::nullopt;
        return raster;
    }
    const imageio3::ImageDesc& header = picture.header();
    if (header.width <= 0 || header.height <= 0) return std::nullopt;
    HostRaster raster(header.width, header.height);
    // Only pictures held at 24 or 32 bits can carry an alpha channel.
    if (spec.alpha && (header.bitsPerPixel == 24 || header.bitsPerPixel == 32)) {
        AlphaPlane alpha(raster.desc);
        if (!picture.Read(imageio3::kDeliverAdapted, raster.desc, &alpha.desc)) return std::nullopt;
        // Blended before turning, while plane and raster still match pixel for pixel.
        alpha.Flatten(raster.desc);
    } else if (!picture.Read(imageio3::kDeliverAsIs, raster.desc)) {
        return std::nullopt;
    }
    return Upright(std::move(raster), orientation);
}

}  // namespace host
