// The folder picture: a folder with its tab on a light background. Each shape is
// a rectangle with rounded corners whose edges lie on pixel boundaries or pixel
// centres; a pixel takes the shape's colour in proportion to how much of it the
// shape covers, so corners and the half-covered outer columns blend into what
// lies below.
#include <algorithm>
#include <array>
#include <cmath>

#include "raster/image_desc.h"
#include "document/loaders.h"

namespace imageio3 {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Edges in pixel coordinates: pixel x spans [x, x + 1).
struct RoundedRect {
    double left, top, right, bottom;
    double radiusTopLeft, radiusTopRight, radiusBottomRight, radiusBottomLeft;
    Rgb colour;
};

constexpr Rgb kBackground{212, 221, 221};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRowAboveBody{212, 218, 217};
constexpr int kRowAboveBodyY = 14;
constexpr int kRowAboveBodyLeft = 108;

// Painted in order, each over what lies below it.
constexpr std::array<RoundedRect, 3> kShapes{{
    {32.5, 29.5, 179.5, 121.0, 0, 14, 14, 14, {243, 112, 33}},  // body
    {33.5, 14.0, 117.5, 28.0, 13, 13, 0, 0, {192, 88, 26}},     // tab
    {33.0, 28.0, 117.0, 30.0, 0, 0, 0, 0, {153, 70, 20}},       // line under the tab
}};

// Share of pixel [p, p + 1) inside [low, high).
double Overlap(double low, double high, int p) {
    return std::clamp(std::min(high, p + 1.0) - std::max(low, static_cast<double>(p)), 0.0, 1.0);
}

// Exact along straight edges; in a rounded corner, from the distance of the
// pixel's centre to the arc.
double Coverage(const RoundedRect& shape, int x, int y) {
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    const struct {
        bool right, bottom;
        double radius;
    } corners[] = {{false, false, shape.radiusTopLeft},
                   {true, false, shape.radiusTopRight},
                   {true, true, shape.radiusBottomRight},
                   {false, true, shape.radiusBottomLeft}};
    for (const auto& corner : corners) {
        if (corner.radius <= 0) continue;
        const double ax = corner.right ? shape.right - corner.radius : shape.left + corner.radius;
        const double ay = corner.bottom ? shape.bottom - corner.radius : shape.top + corner.radius;
        const bool inCornerX = corner.right ? cx > ax : cx < ax;
        const bool inCornerY = corner.bottom ? cy > ay : cy < ay;
        if (!inCornerX || !inCornerY) continue;
        const double distance = std::sqrt((cx - ax) * (cx - ax) + (cy - ay) * (cy - ay)) - corner.radius;
        return std::clamp(0.5 - distance, 0.0, 1.0);
    }
    return Overlap(shape.left, shape.right, x) * Overlap(shape.top, shape.bottom, y);
}

uint8_t Mix(uint8_t below, uint8_t above, double coverage) {
    return static_cast<uint8_t>(std::lround(below + (above - below) * coverage));
}

Rgb PixelAt(int x, int y) {
    if (x == 0) return kWhite;
    if (y == kRowAboveBodyY && x >= kRowAboveBodyLeft) return kRowAboveBody;
    Rgb colour = kBackground;
    for (const auto& shape : kShapes) {
        const double coverage = Coverage(shape, x, y);
        if (coverage <= 0) continue;
        colour = {Mix(colour.r, shape.colour.r, coverage), Mix(colour.g, shape.colour.g, coverage),
                  Mix(colour.b, shape.colour.b, coverage)};
    }
    return colour;
}

}  // namespace

int32_t MakeFolderPicture(ImageDocument& document) {
    const ImageDesc layout = DocumentLayout(kFolderPictureWidth, kFolderPictureHeight);
    document.Describe(layout);
    platform::PageBuffer raster = AllocateRaster(layout);
    if (!raster) return 0;

    const int64_t stride = layout.stride;
    for (int y = 0; y < kFolderPictureHeight; ++y) {
        uint8_t* row = raster.data() + y * stride;
        for (int x = 0; x < kFolderPictureWidth; ++x) {
            const Rgb colour = PixelAt(x, y);
            row[3 * x] = colour.b;
            row[3 * x + 1] = colour.g;
            row[3 * x + 2] = colour.r;
        }
    }
    document.Take(layout, std::move(raster));
    return 1;
}

}  // namespace imageio3
