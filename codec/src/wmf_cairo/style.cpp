/*
 * Turns the device context's pen, brush and raster operation into state on a cairo context:
 * operator, source, line width, caps, joins and dashes. Nothing here draws on the page; the
 * functions prepare `cr`, and a false result means no source was set for the caller to draw with.
 * Codes are looked up in small constant tables, and metafile codes a table lacks fall back to a
 * default. Pens and solid brushes go through UseColour, which applies the binary raster operation,
 * while hatches and bitmaps set plain OVER. UseBlit overwrites the operator, so it has to come
 * after the source is set.
 */
#include "style.h"

#include <libwmf/defs.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "bitmaps.h"

namespace imgcodec::wmf {
namespace {

// Channels of 0 to 255 become cairo's 0 to 1, so 51 gives 0.2; an integer divisor would cut that
// to 0.
void SetRgb(cairo_t* cr, wmfRGB c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Gives the first matching row, or null. The pointer aims into the table itself, so the table must
// outlive it.
template <typename Table, typename Match>
const typename Table::value_type* Lookup(const Table& table, Match match) {
    const auto found = std::find_if(table.begin(), table.end(), match);
    return found == table.end() ? nullptr : &*found;
}

// Dash patterns in pen widths, as GDI's styled lines run; hairline dashes are
// three pixels to the unit.
struct DashStyle {
    uint16_t style;
    std::array<double, 6> lengths;
    // Only the first `count` lengths are used, alternately on and off. An even count makes every
    // repeat start with a dash.
    int count;
};
constexpr std::array<DashStyle, 4> kDashes{{
    {PS_DASH, {6, 2}, 2},
    {PS_DOT, {1, 1}, 2},
    {PS_DASHDOT, {3, 2, 1, 2}, 4},
    {PS_DASHDOTDOT, {3, 1, 1, 1, 1, 1}, 6},
}};

struct CapStyle {
    uint16_t endcap;
    cairo_line_cap_t cap;
};
constexpr std::array<CapStyle, 3> kCaps{{
    {PS_ENDCAP_ROUND, CAIRO_LINE_CAP_ROUND},
    {PS_ENDCAP_SQUARE, CAIRO_LINE_CAP_SQUARE},
    {PS_ENDCAP_FLAT, CAIRO_LINE_CAP_BUTT},
}};

struct JoinStyle {
    uint16_t join;
    cairo_line_join_t cairo;
};
constexpr std::array<JoinStyle, 3> kJoins{{
    {PS_JOIN_ROUND, CAIRO_LINE_JOIN_ROUND},
    {PS_JOIN_BEVEL, CAIRO_LINE_JOIN_BEVEL},
    {PS_JOIN_MITER, CAIRO_LINE_JOIN_MITER},
}};

// Which pixels of the 8 x 8 cell each hatch style inks.
struct Hatch {
    uint16_t style;
    bool (*inked)(int x, int y);
};
constexpr std::array<Hatch, 6> kHatches{{
    {HS_HORIZONTAL, [](int, int y) { return y == 7; }},
    {HS_VERTICAL, [](int x, int) { return x == 7; }},
    {HS_FDIAGONAL, [](int x, int y) { return x == y; }},
    {HS_BDIAGONAL, [](int x, int y) { return x == 7 - y; }},
    {HS_CROSS, [](int x, int y) { return x == 7 || y == 7; }},
    {HS_DIAGCROSS, [](int x, int y) { return x == y || x == 7 - y; }},
}};

wmfRGB Same(wmfRGB c) { return c; }
wmfRGB Inverse(wmfRGB c) {
    return {static_cast<uint8_t>(255 - c.r), static_cast<uint8_t>(255 - c.g), static_cast<uint8_t>(255 - c.b)};
}
wmfRGB Black(wmfRGB) { return {0, 0, 0}; }
wmfRGB White(wmfRGB) { return {255, 255, 255}; }

// A binary raster operation as a cairo operator and the colour it puts down;
// no colour leaves the page as it is. XOR and its kin become DIFFERENCE, the
// nearest blend cairo has. The others draw the colour itself.
struct Rop2 {
    uint16_t code;
    cairo_operator_t op;
    wmfRGB (*ink)(wmfRGB);
};
// DIFFERENCE yields |page - ink|: white ink turns 200 into 55, a true inversion, and black ink
// leaves 200. In between it only approximates XOR: ink 100 on 200 gives 100, where the bitwise
// result is 172.
constexpr std::array<Rop2, 9> kRop2{{
    {R2_BLACK, CAIRO_OPERATOR_OVER, Black},
    {R2_WHITE, CAIRO_OPERATOR_OVER, White},
    {R2_NOP, CAIRO_OPERATOR_OVER, nullptr},
    {R2_NOT, CAIRO_OPERATOR_DIFFERENCE, White},
    {R2_NOTCOPYPEN, CAIRO_OPERATOR_OVER, Inverse},
    {R2_XORPEN, CAIRO_OPERATOR_DIFFERENCE, Same},
    {R2_NOTXORPEN, CAIRO_OPERATOR_DIFFERENCE, Inverse},
    {R2_MASKPEN, CAIRO_OPERATOR_MULTIPLY, Same},
    {R2_MERGEPEN, CAIRO_OPERATOR_LIGHTEN, Same},
}};
constexpr Rop2 kCopyPen{R2_COPYPEN, CAIRO_OPERATOR_OVER, Same};

bool UseSolid(cairo_t* cr, const wmfDC& dc, const wmfBrush& brush, const BitmapStore&) {
    return UseColour(cr, dc, brush.lbColor);
}

bool UseNothing(cairo_t*, const wmfDC&, const wmfBrush&, const BitmapStore&) { return false; }

// Draws one 8 x 8 cell off the page and repeats it as the source. A new ARGB32 surface starts
// transparent, so uninked pixels let the page through unless the opaque background mode fills them
// first. dc.ROPmode plays no part here.
bool UseHatch(cairo_t* cr, const wmfDC& dc, const wmfBrush& brush, const BitmapStore&) {
    const Hatch* hatch = Lookup(kHatches, [&](const Hatch& h) { return h.style == brush.lbHatch; });
    // An unlisted hatch takes the last row, so moving the rows changes the fallback.
    if (!hatch) hatch = &kHatches.back();
    Surface cell(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
    if (cairo_surface_status(cell.get()) != CAIRO_STATUS_SUCCESS) return false;
    Context paint(cairo_create(cell.get()));
    if (WMF_DC_OPAQUE(&dc)) {
        SetRgb(paint.get(), dc.bgcolor);
        cairo_paint(paint.get());
    }
    SetRgb(paint.get(), brush.lbColor);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (hatch->inked(x, y)) cairo_rectangle(paint.get(), x, y, 1, 1);
    cairo_fill(paint.get());
    Pattern pattern(cairo_pattern_create_for_surface(cell.get()));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // cairo holds its own references to the pattern and its surface, so both outlive these local
    // handles.
    cairo_set_source(cr, pattern.get());
    return true;
}

// Pattern bitmaps repeat at one bitmap pixel per picture pixel, as GDI lays them.
bool UseBitmap(cairo_t* cr, const wmfDC&, const wmfBrush& brush, const BitmapStore& bitmaps) {
    cairo_surface_t* bitmap = bitmaps.Find(brush.bmp);
    if (!bitmap) return false;
    Pattern pattern(cairo_pattern_create_for_surface(bitmap));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source(cr, pattern.get());
    return true;
}

// Brush styles libwmf does not create are painted in the brush's colour.
struct BrushStyle {
    uint16_t style;
    bool (*use)(cairo_t*, const wmfDC&, const wmfBrush&, const BitmapStore&);
};
constexpr std::array<BrushStyle, 4> kBrushes{{
    {BS_SOLID, UseSolid},
    {BS_NULL, UseNothing},
    {BS_HATCHED, UseHatch},
    {BS_DIBPATTERN, UseBitmap},
}};

struct RasterOp {
    uint32_t rop;
    Blit blit;
};
// Pattern and source codes can share a Blit, as PATINVERT and SRCINVERT do; whether the source is
// a brush or a bitmap is up to the caller.
constexpr std::array<RasterOp, 9> kRasterOps{{
    {BLACKNESS, Blit::Black},
    {WHITENESS, Blit::White},
    {DSTINVERT, Blit::InvertPage},
    {PATINVERT, Blit::InvertBySource},
    {SRCINVERT, Blit::InvertBySource},
    {SRCAND, Blit::And},
    {SRCPAINT, Blit::Or},
    {SRCCOPY, Blit::Source},
    {PATCOPY, Blit::Source},
}};

// The fixed colours replace the source; the others blend it.
struct BlitEffect {
    Blit blit;
    cairo_operator_t op;
    wmfRGB (*fixed)(wmfRGB);
};
// Must keep a row for every Blit value, since UseBlit relies on its search succeeding.
constexpr std::array<BlitEffect, 7> kBlits{{
    {Blit::Source, CAIRO_OPERATOR_OVER, nullptr},
    {Blit::Black, CAIRO_OPERATOR_OVER, Black},
    {Blit::White, CAIRO_OPERATOR_OVER, White},
    {Blit::InvertPage, CAIRO_OPERATOR_DIFFERENCE, White},
    {Blit::InvertBySource, CAIRO_OPERATOR_DIFFERENCE, nullptr},
    {Blit::And, CAIRO_OPERATOR_MULTIPLY, nullptr},
    {Blit::Or, CAIRO_OPERATOR_LIGHTEN, nullptr},
}};

}  // namespace

// The hairline test works in logical units: a pen 0.5 wide with a pixel_width of 0.25 is 2 units
// and scales, but with 0.5 it is 1 unit and stays one pixel. A zero pixel_width also gives a
// hairline.
double PenPixels(const Canvas& canvas, const wmfDC& dc) {
    const wmfPen& pen = *dc.pen;
    const double unit = std::abs(dc.pixel_width);
    const double logical = unit > 0 ? pen.width / unit : 0;
    // The small tolerance keeps a one-unit pen a hairline when the division rounds just above 1.
    if (!std::isfinite(logical) || logical <= 1.0 + 1e-6) return 1;
    // cairo strokes with a single width, so the two scaled sides merge into their geometric mean:
    // 2 and 8 give 4.
    const double pixels = std::sqrt(canvas.Horizontal(pen.width) * canvas.Vertical(pen.height));
    // The upper bound follows the canvas: 100 x 50 allows 302 pixels.
    const double widest = 2.0 * (canvas.width() + canvas.height()) + 2;
    return std::isfinite(pixels) ? std::clamp(pixels, 1.0, widest) : 1;
}

bool UsePen(const Canvas& canvas, const wmfDC& dc) {
    cairo_t* cr = canvas.cr();
    const wmfPen& pen = *dc.pen;
    const uint16_t style = WMF_PEN_STYLE(&pen);
    // A null pen returns before `cr` is touched; R2_NOP ends here too, through UseColour.
    if (style == PS_NULL || !UseColour(cr, dc, pen.lopnColor)) return false;
    const double width = PenPixels(canvas, dc);
    // Also true for a wider pen that scaling has shrunk to a pixel or less, because PenPixels
    // clamps it to 1.
    const bool hairline = width <= 1;
    cairo_set_line_width(cr, width);
    const CapStyle* cap = Lookup(kCaps, [&](const CapStyle& c) { return c.endcap == WMF_PEN_ENDCAP(&pen); });
    const JoinStyle* join = Lookup(kJoins, [&](const JoinStyle& j) { return j.join == WMF_PEN_JOIN(&pen); });
    cairo_set_line_cap(cr, hairline || !cap ? CAIRO_LINE_CAP_BUTT : cap->cap);
    cairo_set_line_join(cr, join ? join->cairo : CAIRO_LINE_JOIN_ROUND);
    const DashStyle* dash = Lookup(kDashes, [&](const DashStyle& d) { return d.style == style; });
    if (!dash) {
        // The context keeps its dash pattern until it is replaced, so a solid pen must clear what
        // an earlier pen left.
        cairo_set_dash(cr, nullptr, 0, 0);
        return true;
    }
    std::array<double, 6> lengths{};
    // PS_DASH on a 4 pixel pen runs 24 on and 8 off; on a hairline, 18 on and 6 off.
    const double unit = hairline ? 3 : width;
    for (int i = 0; i < dash->count; ++i) lengths[i] = dash->lengths[i] * unit;
    cairo_set_dash(cr, lengths.data(), dash->count, 0);
    return true;
}

// Also false when R2_NOP cancels a solid brush, the store has no bitmap for a pattern brush, or
// the hatch cell cannot be created.
bool UseBrush(cairo_t* cr, const wmfDC& dc, const BitmapStore& bitmaps) {
    const wmfBrush& brush = *dc.brush;
    const BrushStyle* style = Lookup(kBrushes, [&](const BrushStyle& b) { return b.style == brush.lbStyle; });
    return (style ? style->use : UseSolid)(cr, dc, brush, bitmaps);
}

bool UseColour(cairo_t* cr, const wmfDC& dc, wmfRGB colour) {
    const Rop2* rop = Lookup(kRop2, [&](const Rop2& r) { return r.code == dc.ROPmode; });
    if (!rop) rop = &kCopyPen;
    if (!rop->ink) return false;
    cairo_set_operator(cr, rop->op);
    SetRgb(cr, rop->ink(colour));
    return true;
}

Blit BlitOf(uint32_t rop) {
    const RasterOp* found = Lookup(kRasterOps, [&](const RasterOp& r) { return r.rop == rop; });
    return found ? found->blit : Blit::Source;
}

void UseBlit(cairo_t* cr, Blit blit) {
    const BlitEffect* effect = Lookup(kBlits, [&](const BlitEffect& b) { return b.blit == blit; });
    cairo_set_operator(cr, effect->op);
    // Black and White ignore their argument, so an empty colour will do. Without a fixed colour,
    // the caller's source stays in place.
    if (effect->fixed) SetRgb(cr, effect->fixed({}));
}

}  // namespace imgcodec::wmf
