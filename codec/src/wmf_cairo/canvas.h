// The page a metafile is drawn on: a cairo image of the picture's size, the
// mapping from libwmf's device units onto its pixels, and the budget on the area
// drawn. Every primitive asks the budget first; once it is spent nothing more is
// drawn and the player is told to stop, so no metafile costs more than a fixed
// number of passes over its picture.
#pragma once

#include <libwmf/ipa.h>

#include <span>

#include "cairo_handles.h"
#include "decoded_image.h"

namespace imgcodec::wmf {

struct Point {
    double x = 0;
    double y = 0;
};

class Canvas {
public:
    // `bounds` is the extent libwmf's scan found; it is stretched over width x height.
    Canvas(unsigned width, unsigned height, const wmfD_Rect& bounds);

    bool Ready() const;
    cairo_t* cr() const { return cr_.get(); }
    cairo_surface_t* surface() const { return surface_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // Device units to pixels; far-away and non-finite positions are pulled in to
    // where cairo's fixed-point paths still hold them.
    Point ToPixel(wmfD_Coord point) const;
    double Horizontal(double deviceUnits) const;
    double Vertical(double deviceUnits) const;

    // The pixels a primitive touches, clipped to the page.
    double PageArea(double x0, double y0, double x1, double y1) const;
    // Charges the current path filled, or stroked `width` pixels wide along `length` pixels.
    bool AffordFill();
    bool AffordStroke(double width, double length);
    bool Afford(double pixels);
    bool Exhausted() const { return exhausted_; }

    void PaintWhite();
    // Rectangles in device units; none lifts the clip.
    void Clip(std::span<const wmfD_Coord> topLeft, std::span<const wmfD_Coord> bottomRight);
    bool ToImage(DecodedImage& out) const;

private:
    int width_;
    int height_;
    double originX_;
    double originY_;
    double scaleX_;
    double scaleY_;
    double budget_;
    double spent_ = 0;
    bool exhausted_ = false;
    Surface surface_;
    Context cr_;
};

}  // namespace imgcodec::wmf
