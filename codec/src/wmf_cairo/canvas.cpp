/*
 * Maps libwmf's device coordinates to pixels, keeps the account of the area drawn and copies the
 * finished page into a 24-bit image. The constructor fixes origin and scale, which ToPixel,
 * Horizontal and Vertical then share. AffordFill and AffordStroke measure the context's current
 * path, so the path must be built before they are asked. Both end in Afford, whose refusal is
 * lasting; callers have to heed it, since cairo itself would go on drawing.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dib_output.h"

namespace imgcodec::wmf {
namespace {

// cairo holds path coordinates in 24.8 fixed point; this stays well inside.
constexpr double kFar = 1 << 20;
// The area budget: this many passes over the picture, and at least this many pixels.
constexpr double kPicturePasses = 64;
// This minimum governs pictures of up to 262,144 pixels, such as 512 x 512; above that the 64
// passes are more.
constexpr double kLeastBudget = 1 << 24;
// What any primitive costs beyond its pixels, so that empty ones are not free.
constexpr double kPrimitiveCost = 64;

// NaN and both infinities go to -kFar, since clamp cannot order a NaN.
double Pulled(double v) { return std::isfinite(v) ? std::clamp(v, -kFar, kFar) : -kFar; }

// Empty, reversed or non-finite bounds count as 1, so the scale is never a division by zero nor
// negative. Subtracting as doubles keeps two large floats from overflowing.
double Span(float from, float to) {
    const double span = static_cast<double>(to) - static_cast<double>(from);
    return std::isfinite(span) && span > 0 ? span : 1;
}

}  // namespace

Canvas::Canvas(unsigned width, unsigned height, const wmfD_Rect& bounds)
    : width_(static_cast<int>(width)),
      height_(static_cast<int>(height)),
      originX_(bounds.TL.x),
      originY_(bounds.TL.y),
      scaleX_(width / Span(bounds.TL.x, bounds.BR.x)),
      scaleY_(height / Span(bounds.TL.y, bounds.BR.y)),
      budget_(std::max(kLeastBudget, kPicturePasses * width * height)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_)),
      cr_(cairo_create(surface_.get())) {
    if (!std::isfinite(originX_)) originX_ = 0;
    if (!std::isfinite(originY_)) originY_ = 0;
}

bool Canvas::Ready() const {
    // cairo reports a failed creation through an object in an error state rather than a null
    // pointer, so the status is what has to be tested.
    return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS;
}

Point Canvas::ToPixel(wmfD_Coord point) const {
    return {Pulled((point.x - originX_) * scaleX_), Pulled((point.y - originY_) * scaleY_)};
}

double Canvas::Horizontal(double deviceUnits) const { return std::min(kFar, std::abs(Pulled(deviceUnits * scaleX_))); }
double Canvas::Vertical(double deviceUnits) const { return std::min(kFar, std::abs(Pulled(deviceUnits * scaleY_))); }

double Canvas::PageArea(double x0, double y0, double x1, double y1) const {
    // On a page 100 wide, a box from -20 to 30 counts as 30 wide. A box wholly off the page comes
    // out zero or negative and costs no area.
    const double w = std::min<double>(std::max(x0, x1), width_) - std::max(0.0, std::min(x0, x1));
    const double h = std::min<double>(std::max(y0, y1), height_) - std::max(0.0, std::min(y0, y1));
    return w > 0 && h > 0 ? w * h : 0;
}

bool Canvas::AffordFill() {
    double x0, y0, x1, y1;
    cairo_path_extents(cr(), &x0, &y0, &x1, &y1);
    return Afford(PageArea(x0, y0, x1, y1));
}

bool Canvas::AffordStroke(double width, double length) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr(), &x0, &y0, &x1, &y1);
    const double reach = width / 2 + 1;
    const double area = PageArea(x0 - reach, y0 - reach, x1 + reach, y1 + reach);
    // The bounding box overstates a thin diagonal, so the smaller estimate counts. A line from (0,
    // 0) to (60, 80), 3 wide, has length 100 and is charged 103 * 5 = 515 instead of a box of
    // about 5156.
    return Afford(std::min(area, (length + width) * (width + 2)));
}

bool Canvas::Afford(double pixels) {
    if (exhausted_) return false;
    spent_ += kPrimitiveCost + pixels;
    // Written as a negated comparison so that a NaN total also exhausts the budget. The primitive
    // that crosses the limit is itself refused.
    exhausted_ = !(spent_ <= budget_);
    return !exhausted_;
}

void Canvas::PaintWhite() {
    SavedState saved(cr());
    cairo_reset_clip(cr());
    cairo_set_source_rgb(cr(), 1, 1, 1);
    cairo_paint(cr());
}

void Canvas::Clip(std::span<const wmfD_Coord> topLeft, std::span<const wmfD_Coord> bottomRight) {
    // cairo_clip intersects with the clip in force, so the old one is lifted before the new
    // rectangles are set.
    cairo_reset_clip(cr());
    if (topLeft.empty()) return;
    if (!Afford(topLeft.size() * kPrimitiveCost)) return;
    cairo_new_path(cr());
    for (size_t i = 0; i < topLeft.size() && i < bottomRight.size(); ++i) {
        const Point a = ToPixel(topLeft[i]);
        const Point b = ToPixel(bottomRight[i]);
        cairo_rectangle(cr(), std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    cairo_clip(cr());
}

bool Canvas::ToImage(DecodedImage& out) const {
    if (!Ready() || !BeginOutput(out, width_, height_, 24, DecodeWhat::Image)) return false;
    // Pending drawing has to reach the image before its bytes are read.
    cairo_surface_flush(surface_.get());
    const uint8_t* page = cairo_image_surface_get_data(surface_.get());
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface_.get()));
    for (size_t y = 0; y < static_cast<size_t>(height_); ++y) {
        const uint8_t* from = page + y * stride;
        uint8_t* to = OutputRow(out, y);
        for (size_t x = 0; x < static_cast<size_t>(width_); ++x) {
            uint32_t pixel;
            // The pixel is read as a native 32-bit value, so the shifts yield blue, green, red on
            // either byte order: 0x00112233 is stored as 33, 22, 11.
            std::memcpy(&pixel, from + 4 * x, 4);
            to[3 * x] = static_cast<uint8_t>(pixel);
            to[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);
            to[3 * x + 2] = static_cast<uint8_t>(pixel >> 16);
        }
    }
    return true;
}

}  // namespace imgcodec::wmf
