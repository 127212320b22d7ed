/*
 * Implements libwmf's device callbacks on a Canvas. InstallDevice enters them in the library's
 * function table, and each finds the shared Device through api->device_data, which must be set
 * before the first call. Shape callbacks convert their coordinates to pixels, build one cairo path
 * and pass it to FillAndStroke, which paints and clears it. Drawing goes through Guarded, so a
 * failure or a spent budget turns later drawing calls into no-ops, and ShouldStop passes that
 * state on to the player.
 */
#include "device.h"

#include <libwmf/defs.h>
#include <libwmf/macro.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "flood.h"
#include "style.h"

namespace imgcodec::wmf {
namespace {

constexpr uint16_t kIsotropic = 7;
constexpr uint16_t kAnisotropic = 8;

Device& DeviceOf(wmfAPI* api) { return *static_cast<Device*>(api->device_data); }

// Runs one callback on a canvas that still draws; no exception may cross back
// into libwmf.
template <typename Draw>
void Guarded(wmfAPI* api, Draw draw) noexcept {
    Device& device = DeviceOf(api);
    // The canvas is null while libwmf scans the metafile, so drawing calls made then have no
    // effect.
    if (!device.canvas || device.canvas->Exhausted() || device.failed) return;
    try {
        draw(device, *device.canvas);
    } catch (...) {
        // The flag stays set, so one exception ends the drawing for the rest of the play.
        device.failed = true;
    }
}

double Distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

double Length(std::span<const Point> points, bool closed) {
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i) length += Distance(points[i - 1], points[i]);
    // The closing edge counts from three points up: (0, 0), (3, 0), (3, 4) measures 7 open and 12
    // closed. With two points it would just retrace the line.
    if (closed && points.size() > 2) length += Distance(points.back(), points.front());
    return std::isfinite(length) ? length : 0;
}

std::vector<Point> Pixels(const Canvas& canvas, const wmfD_Coord* points, size_t count) {
    std::vector<Point> pixels;
    // A null array gives no points, and AddPolyline then adds nothing to the path.
    if (!points) return pixels;
    pixels.reserve(count);
    for (size_t i = 0; i < count; ++i) pixels.push_back(canvas.ToPixel(points[i]));
    return pixels;
}

void AddPolyline(cairo_t* cr, std::span<const Point> points, bool closed) {
    // Tested first because subspan(1) needs at least one point.
    if (points.empty()) return;
    cairo_move_to(cr, points[0].x, points[0].y);
    for (const Point& p : points.subspan(1)) cairo_line_to(cr, p.x, p.y);
    if (closed) cairo_close_path(cr);
}

// GDI centres pens on pixel centres: a pen an odd number of pixels wide is moved
// half a pixel, so that a hairline covers one row of pixels rather than two halves.
void CentreOnPixels(cairo_t* cr, double width) {
    // A width of 1 or 3.2 rounds to odd and is moved; 2.4 rounds to 2 and 0.3 to 0, and both stay
    // in place.
    if (std::lround(width) % 2 == 0) return;
    const std::unique_ptr<cairo_path_t, Releaser<cairo_path_t, cairo_path_destroy>> path(cairo_copy_path(cr));
    cairo_new_path(cr);
    // cairo transforms a path by the current matrix as it is appended, so the translation moves
    // the copied points. Resetting to identity afterwards relies on the caller having had no
    // transformation of its own.
    cairo_translate(cr, 0.5, 0.5);
    cairo_append_path(cr, path.get());
    cairo_identity_matrix(cr);
}

// Fills the current path with the brush, then strokes it with the pen, each
// within the budget; `outline` is the stroke's length in pixels.
void FillAndStroke(Device& device, Canvas& canvas, const wmfDC& dc, double outline, bool fill) {
    cairo_t* cr = canvas.cr();
    cairo_set_fill_rule(cr, dc.polyfillmode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // The brush is tried before the budget, so a shape it declines is not charged for a fill. The
    // path is preserved, since the strokes below need it.
    if (fill && UseBrush(cr, dc, device.bitmaps) && canvas.AffordFill()) {
        cairo_fill_preserve(cr);
        // Antialiasing leaves a faint seam between shapes that abut (a gradient
        // built of bands): without an outline, a solid fill gets one of its own
        // colour, a pixel wide.
        if (WMF_PEN_STYLE(dc.pen) == PS_NULL && dc.brush->lbStyle == BS_SOLID && canvas.AffordStroke(1, outline)) {
            // Width, join and dash persist in the context from one primitive to the next, so the
            // seam stroke sets its own. Its colour is the brush still in place from the fill.
            cairo_set_line_width(cr, 1);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_dash(cr, nullptr, 0, 0);
            cairo_stroke_preserve(cr);
        }
    }
    const double width = PenPixels(canvas, dc);
    // The charge is made on the path before it moves by half a pixel; the extra pixel of reach in
    // AffordStroke covers the difference.
    if (UsePen(canvas, dc) && canvas.AffordStroke(width, outline)) {
        CentreOnPixels(cr, width);
        cairo_stroke(cr);
    }
    // AddPolyline appends without starting a new path, so anything left here would be drawn again
    // with the next line or polygon.
    cairo_new_path(cr);
}

// The box of an ellipse in pixels.
struct Oval {
    Point centre;
    double rx = 0;
    double ry = 0;
    // Radii this small would bring AddArc close to a division by zero and cairo_scale close to a
    // matrix that cannot be inverted.
    bool Drawable() const { return rx > 1e-3 && ry > 1e-3; }
    // Exact for a circle and an approximation for other ovals; it serves as the stroke length
    // charged to the budget.
    double Perimeter() const { return std::numbers::pi * (rx + ry); }
};

Oval OvalOf(const Canvas& canvas, wmfD_Coord tl, wmfD_Coord br) {
    const Point a = canvas.ToPixel(tl);
    const Point b = canvas.ToPixel(br);
    // Halves of absolute differences, so the two corners may come in either order.
    return {{(a.x + b.x) / 2, (a.y + b.y) / 2}, std::abs(b.x - a.x) / 2, std::abs(b.y - a.y) / 2};
}

// Whether the mapping turns the page over, so that libwmf's device space runs
// the other way round from the metafile's logical space.
bool Mirrored(const wmfDC& dc) {
    const bool scaled = dc.map_mode == kIsotropic || dc.map_mode == kAnisotropic;
    const double x = scaled ? dc.pixel_width : dc.Window.width;
    const double y = scaled ? dc.pixel_height : dc.Window.height;
    // One reversed axis mirrors the page. Two reversed axes make a half turn, which keeps the
    // sense of rotation, hence the inequality.
    return (x < 0) != (y < 0);
}

enum class ArcShape { Open, Chord, Pie };

// GDI arcs run counter-clockwise in logical space from the start to the end ray;
// the same ray twice is the whole ellipse.
void AddArc(cairo_t* cr, const Canvas& canvas, const wmfDrawArc_t& arc, const Oval& oval, ArcShape shape) {
    // Rays are vectors from the centre, so they are scaled but not shifted by the origin. Dividing
    // by the radii gives the angle on the unit circle that cairo_scale stretches below: with radii
    // 20 and 10 and unit scale, the ray (20, 10) gives 45 degrees, though it lies at about 27 on
    // the page.
    const double sx = canvas.Horizontal(1);
    const double sy = canvas.Vertical(1);
    // libwmf hands the record's end ray over as `start` and its start ray as `end`.
    const double from = std::atan2(arc.end.y * sy / oval.ry, arc.end.x * sx / oval.rx);
    double to = std::atan2(arc.start.y * sy / oval.ry, arc.start.x * sx / oval.rx);
    if (!std::isfinite(from) || !std::isfinite(to)) return;
    const bool mirrored = Mirrored(*arc.dc);
    // Equal angles would give an empty arc, so the end is moved one full turn in the direction the
    // arc is drawn.
    if (from == to) to = from + (mirrored ? 2 : -2) * std::numbers::pi;
    cairo_new_path(cr);
    {
        // The path outlives the restore but the scaling does not, so the pen later strokes the
        // oval with an even width.
        SavedState saved(cr);
        cairo_translate(cr, oval.centre.x, oval.centre.y);
        cairo_scale(cr, oval.rx, oval.ry);
        // cairo joins an existing current point to the arc's start, which makes the first radius;
        // closing the path makes the second.
        if (shape == ArcShape::Pie) cairo_move_to(cr, 0, 0);
        // Pixel y runs downwards, so cairo_arc goes clockwise on the page and cairo_arc_negative
        // counter-clockwise.
        if (mirrored) cairo_arc(cr, 0, 0, 1, from, to);
        else cairo_arc_negative(cr, 0, 0, 1, from, to);
        if (shape != ArcShape::Open) cairo_close_path(cr);
    }
}

void DrawArcShape(wmfAPI* api, wmfDrawArc_t* arc, ArcShape shape) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        const Oval oval = OvalOf(canvas, arc->TL, arc->BR);
        if (!oval.Drawable()) return;
        AddArc(canvas.cr(), canvas, *arc, oval, shape);
        // The added term leaves room for a chord or the two radii of a pie, which come to at most
        // twice the larger radius.
        FillAndStroke(device, canvas, *arc->dc, oval.Perimeter() + 2 * (oval.rx + oval.ry), shape != ArcShape::Open);
    });
}

void DeviceBegin(wmfAPI* api) {
    // A new image surface starts zeroed, which in this format is black.
    Guarded(api, [](Device&, Canvas& canvas) { canvas.PaintWhite(); });
}

void DeviceEnd(wmfAPI* api) {
    // Skipped once the budget is spent; Canvas::ToImage flushes again before it reads the pixels.
    Guarded(api, [](Device&, Canvas& canvas) { cairo_surface_flush(canvas.surface()); });
}

void Flood(wmfAPI* api, wmfFlood_t* flood, bool fillSurface) {
    Guarded(api, [&](Device&, Canvas& canvas) {
        const Point seed = canvas.ToPixel(flood->pt);
        // Rounding down picks the pixel that contains the seed: 10.7 becomes 10, and -0.3 becomes
        // -1 instead of landing on the page.
        FloodFill(canvas, {std::floor(seed.x), std::floor(seed.y)}, flood->color, fillSurface,
                  flood->dc->brush->lbColor);
    });
}

void FloodInterior(wmfAPI* api, wmfFlood_t* flood) { Flood(api, flood, false); }
void FloodExterior(wmfAPI* api, wmfFlood_t* flood) { Flood(api, flood, flood->type == FLOODFILLSURFACE); }

void DrawPixel(wmfAPI* api, wmfDrawPixel_t* pixel) {
    Guarded(api, [&](Device&, Canvas& canvas) {
        const Point at = canvas.ToPixel(pixel->pt);
        cairo_t* cr = canvas.cr();
        if (!UseColour(cr, *pixel->dc, pixel->color) || !canvas.Afford(1)) return;
        // Whole-number corners make the square cover one pixel exactly, so antialiasing does not
        // spread it over its neighbours.
        cairo_rectangle(cr, std::floor(at.x), std::floor(at.y), 1, 1);
        cairo_fill(cr);
    });
}

void DrawPie(wmfAPI* api, wmfDrawArc_t* arc) { DrawArcShape(api, arc, ArcShape::Pie); }
void DrawChord(wmfAPI* api, wmfDrawArc_t* arc) { DrawArcShape(api, arc, ArcShape::Chord); }
void DrawArc(wmfAPI* api, wmfDrawArc_t* arc) { DrawArcShape(api, arc, ArcShape::Open); }

void DrawEllipse(wmfAPI* api, wmfDrawArc_t* arc) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        const Oval oval = OvalOf(canvas, arc->TL, arc->BR);
        if (!oval.Drawable()) return;
        cairo_t* cr = canvas.cr();
        cairo_new_path(cr);
        {
            SavedState saved(cr);
            cairo_translate(cr, oval.centre.x, oval.centre.y);
            cairo_scale(cr, oval.rx, oval.ry);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_close_path(cr);
        }
        FillAndStroke(device, canvas, *arc->dc, oval.Perimeter(), true);
    });
}

void DrawLine(wmfAPI* api, wmfDrawLine_t* line) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        const Point points[] = {canvas.ToPixel(line->from), canvas.ToPixel(line->to)};
        AddPolyline(canvas.cr(), points, false);
        // The last argument keeps the brush out of it, as cairo would otherwise close an open line
        // and fill it.
        FillAndStroke(device, canvas, *line->dc, Length(points, false), false);
    });
}

void PolyLine(wmfAPI* api, wmfPolyLine_t* line) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        const auto points = Pixels(canvas, line->pt, line->count);
        AddPolyline(canvas.cr(), points, false);
        FillAndStroke(device, canvas, *line->dc, Length(points, false), false);
    });
}

void DrawPolygon(wmfAPI* api, wmfPolyLine_t* polygon) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        const auto points = Pixels(canvas, polygon->pt, polygon->count);
        AddPolyline(canvas.cr(), points, true);
        FillAndStroke(device, canvas, *polygon->dc, Length(points, true), true);
    });
}

void DrawPolyPolygon(wmfAPI* api, wmfPolyPoly_t* polygons) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        if (!polygons->pt || !polygons->count) return;
        double outline = 0;
        // The polygons share one path, so the fill mode decides how overlaps count; filled one by
        // one, a polygon lying inside another could not cut a hole.
        for (size_t i = 0; i < polygons->npoly; ++i) {
            const auto points = Pixels(canvas, polygons->pt[i], polygons->count[i]);
            AddPolyline(canvas.cr(), points, true);
            outline += Length(points, true);
        }
        FillAndStroke(device, canvas, *polygons->dc, outline, true);
    });
}

void DrawRectangle(wmfAPI* api, wmfDrawRectangle_t* rect) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        const Point a = canvas.ToPixel(rect->TL);
        const Point b = canvas.ToPixel(rect->BR);
        const double width = std::abs(b.x - a.x);
        const double height = std::abs(b.y - a.y);
        // The record gives the full width and height of the corner ellipse, so they are halved,
        // then held to half the side. On a rectangle 30 wide, a corner 40 wide gets a radius of
        // min(20, 15) = 15.
        const double rx = std::min(canvas.Horizontal(rect->width) / 2, width / 2);
        const double ry = std::min(canvas.Vertical(rect->height) / 2, height / 2);
        cairo_t* cr = canvas.cr();
        cairo_new_path(cr);
        if (rx > 1e-3 && ry > 1e-3) {
            const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
            const double corners[4][2] = {{x0 + width - rx, y0 + ry}, {x0 + width - rx, y0 + height - ry},
                                          {x0 + rx, y0 + height - ry}, {x0 + rx, y0 + ry}};
            // The corners go clockwise from the top right, a quarter turn each, starting at -90
            // degrees. cairo links each arc to the previous one with a line, which draws the
            // straight sides.
            for (int i = 0; i < 4; ++i) {
                SavedState saved(cr);
                cairo_translate(cr, corners[i][0], corners[i][1]);
                cairo_scale(cr, rx, ry);
                cairo_arc(cr, 0, 0, 1, (i - 1) * std::numbers::pi / 2, i * std::numbers::pi / 2);
            }
            cairo_close_path(cr);
        } else {
            cairo_rectangle(cr, std::min(a.x, b.x), std::min(a.y, b.y), width, height);
        }
        // Rounded corners are shorter than the square ones measured here, so the charge errs on
        // the high side.
        FillAndStroke(device, canvas, *rect->dc, 2 * (width + height), true);
    });
}

void RopDraw(wmfAPI* api, wmfROP_Draw_t* rop) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        const Point a = canvas.ToPixel(rop->TL);
        const Point b = canvas.ToPixel(rop->BR);
        cairo_t* cr = canvas.cr();
        SavedState saved(cr);
        const Blit blit = BlitOf(rop->ROP);
        // An unusable brush stops the two operations that take their colour from it; the remaining
        // ones go ahead. UseBrush stands first so that it runs for every operation.
        if (!UseBrush(cr, *rop->dc, device.bitmaps) && (blit == Blit::Source || blit == Blit::InvertBySource)) return;
        UseBlit(cr, blit);
        cairo_rectangle(cr, std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
        if (canvas.AffordFill()) cairo_fill(cr);
        // Restoring the saved state does not restore the path, so a rectangle the budget refused
        // is dropped here.
        cairo_new_path(cr);
    });
}

void BmpDraw(wmfAPI* api, wmfBMP_Draw_t* draw) {
    Guarded(api, [&](Device& device, Canvas& canvas) { device.bitmaps.Draw(canvas, *draw); });
}

// Bitmaps are read during the scan as well (pattern brushes), before there is a canvas.
void BmpRead(wmfAPI* api, wmfBMP_Read_t* read) {
    // Set before anything can fail, so that a failed device or an exception leaves a null handle.
    read->bmp.data = nullptr;
    Device& device = DeviceOf(api);
    if (device.failed) return;
    try {
        device.bitmaps.Read(*read);
    } catch (...) {
        device.failed = true;
    }
}

// Runs after a failure or a spent budget too, so that handles libwmf returns still give back their
// memory.
void BmpFree(wmfAPI* api, wmfBMP* bmp) { DeviceOf(api).bitmaps.Free(*bmp); }

void DrawText(wmfAPI* api, wmfDrawText_t* text) {
    Guarded(api, [&](Device& device, Canvas& canvas) { device.fonts.Draw(canvas, *text); });
}

// A frame is each rectangle less its inside, `width` x `height` in from the edge.
void AddRects(cairo_t* cr, const Canvas& canvas, const wmfPolyRectangle_t& rects, bool frame, double& area) {
    const double ix = canvas.Horizontal(rects.width);
    const double iy = canvas.Vertical(rects.height);
    for (unsigned i = 0; i < rects.count; ++i) {
        const Point a = canvas.ToPixel(rects.TL[i]);
        const Point b = canvas.ToPixel(rects.BR[i]);
        const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const double w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
        cairo_rectangle(cr, x0, y0, w, h);
        // The inner rectangle has a negative width and so runs the opposite way, which cancels the
        // winding inside it and leaves a hole. For 100 x 50 with an inset of 5 it starts at x0 +
        // 95 and measures -90 x 40. Where the edges meet, as at a width of 10, there is no hole
        // and the rectangle is filled.
        if (frame && w > 2 * ix && h > 2 * iy) {
            cairo_new_sub_path(cr);
            cairo_rectangle(cr, x0 + w - ix, y0 + iy, -(w - 2 * ix), h - 2 * iy);
        }
        // A frame is charged for its whole rectangle, hole included.
        area += canvas.PageArea(x0, y0, x0 + w, y0 + h);
    }
}

void PaintRegion(wmfAPI* api, wmfPolyRectangle_t* rects, bool frame) {
    Guarded(api, [&](Device& device, Canvas& canvas) {
        if (!rects->TL || !rects->BR) return;
        cairo_t* cr = canvas.cr();
        SavedState saved(cr);
        if (!UseBrush(cr, *rects->dc, device.bitmaps)) return;
        double area = 0;
        cairo_new_path(cr);
        // With the winding rule overlapping rectangles merge; under even-odd their overlap would
        // be left blank.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        AddRects(cr, canvas, *rects, frame, area);
        if (canvas.Afford(area)) cairo_fill(cr);
        cairo_new_path(cr);
    });
}

void RegionFrame(wmfAPI* api, wmfPolyRectangle_t* rects) { PaintRegion(api, rects, true); }
void RegionPaint(wmfAPI* api, wmfPolyRectangle_t* rects) { PaintRegion(api, rects, false); }

void RegionClip(wmfAPI* api, wmfPolyRectangle_t* rects) {
    Guarded(api, [&](Device&, Canvas& canvas) {
        // Null arrays count as no rectangles, for which Canvas::Clip lifts the clip.
        const size_t count = rects->TL && rects->BR ? rects->count : 0;
        canvas.Clip({rects->TL, count}, {rects->BR, count});
    });
}

void MapFont(wmfAPI* api, wmfFont* font) {
    Device& device = DeviceOf(api);
    // Works without a canvas, unlike the drawing callbacks, so a font can be mapped before the
    // page exists.
    if (!font || device.failed) return;
    try {
        device.fonts.Map(*font);
    } catch (...) {
        device.failed = true;
    }
}

float StringWidth(wmfAPI* api, wmfFont* font, char* text) {
    Device& device = DeviceOf(api);
    // Zero is the answer for a null font and for a device that has failed, here as after an
    // exception.
    if (!font || device.failed) return 0;
    try {
        return device.fonts.StringWidth(*font, text);
    } catch (...) {
        device.failed = true;
        return 0;
    }
}

}  // namespace

void InstallDevice(wmfAPI* api) {
    // Fields of the table not assigned below keep the values they had.
    auto& callbacks = *static_cast<wmfFunctionReference*>(api->function_reference);
    callbacks.device_begin = DeviceBegin;
    callbacks.device_end = DeviceEnd;
    callbacks.flood_interior = FloodInterior;
    callbacks.flood_exterior = FloodExterior;
    callbacks.draw_pixel = DrawPixel;
    callbacks.draw_pie = DrawPie;
    callbacks.draw_chord = DrawChord;
    callbacks.draw_arc = DrawArc;
    callbacks.draw_ellipse = DrawEllipse;
    callbacks.draw_line = DrawLine;
    callbacks.poly_line = PolyLine;
    callbacks.draw_polygon = DrawPolygon;
    callbacks.draw_polypolygon = DrawPolyPolygon;
    callbacks.draw_rectangle = DrawRectangle;
    callbacks.rop_draw = RopDraw;
    callbacks.bmp_draw = BmpDraw;
    callbacks.bmp_read = BmpRead;
    callbacks.bmp_free = BmpFree;
    callbacks.draw_text = DrawText;
    callbacks.region_frame = RegionFrame;
    callbacks.region_paint = RegionPaint;
    callbacks.region_clip = RegionClip;
}

// The last member stays null because both hooks reach the fonts through the device behind the api
// pointer.
wmfFontData FontHooks() { return {MapFont, StringWidth, nullptr}; }

int ShouldStop(void* device, float) {
    const Device& d = *static_cast<const Device*>(device);
    // A failure counts even before there is a canvas, so a bitmap or font that throws during the
    // scan stops it as well.
    return d.failed || (d.canvas && d.canvas->Exhausted()) ? 1 : 0;
}

}  // namespace imgcodec::wmf
