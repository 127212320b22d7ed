/*
 * Paints a connected area span by span, straight into the cairo image's memory, using a stack of
 * pending pixels rather than recursion.
 */
#include "flood.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace imgcodec::wmf {
namespace {

uint32_t Packed(wmfRGB c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

}  // namespace

void FloodFill(Canvas& canvas, Point seed, wmfRGB colour, bool fillSurface, wmfRGB fill) {
    const int width = canvas.width();
    const int height = canvas.height();
    // The negated form also rejects NaN coordinates, which fail every comparison.
    if (!(seed.x >= 0 && seed.y >= 0 && seed.x < width && seed.y < height)) return;
    if (!canvas.Afford(static_cast<double>(width) * height)) return;
    cairo_surface_t* surface = canvas.surface();
    cairo_surface_flush(surface);
    uint8_t* page = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const uint32_t key = Packed(colour);
    const uint32_t paint = Packed(fill);
    const auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(page + y * stride) + x; };
    std::vector<uint8_t> seen(static_cast<size_t>(width) * height);
    const auto fillable = [&](int x, int y) {
        // Colour alone cannot end the fill: where the new colour still passes the test below,
        // painted pixels would be queued again forever.
        if (seen[static_cast<size_t>(y) * width + x]) return false;
        const bool same = (*at(x, y) & 0xFFFFFF) == key;
        return fillSurface ? same : !same;
    };
    // Spans: fill a run of the row, then queue the rows above and below it.
    std::vector<std::pair<int, int>> pending{{static_cast<int>(seed.x), static_cast<int>(seed.y)}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        // Another span may have filled this pixel since it was queued.
        if (!fillable(x, y)) continue;
        int left = x;
        while (left > 0 && fillable(left - 1, y)) --left;
        int right = x;
        while (right + 1 < width && fillable(right + 1, y)) ++right;
        for (int i = left; i <= right; ++i) {
            seen[static_cast<size_t>(y) * width + i] = 1;
            *at(i, y) = paint;
            // One pixel per run is enough, since popping it widens both ways: beside a span from 2
            // to 6 with only 4 blocked, 2 and 5 are queued.
            for (const int row : {y - 1, y + 1})
                if (row >= 0 && row < height && fillable(i, row) && (i == left || !fillable(i - 1, row)))
                    pending.emplace_back(i, row);
        }
    }
    // Tells cairo that the pixels changed outside its own drawing calls.
    cairo_surface_mark_dirty(surface);
}

}  // namespace imgcodec::wmf
