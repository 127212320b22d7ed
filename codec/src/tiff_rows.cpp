/*
 * Writes decoded pixels to their final place in the caller's rows. The constructor fixes the
 * turning, Open sets up the alpha plane, Put and Clear fill stored rows, and Finish converts them
 * through the profile. Open must come before the first Put or Clear, or the alpha is lost.
 */
#include "tiff_rows.h"

#include <cstring>

#include <tiffio.h>

#include "dib_output.h"

namespace imgcodec {

TiffRows::TiffRows(const TiffOutput& output, bool alpha)
    : rows_(output.rows), profile_(output.profile), width_(output.width), height_(output.rows.height), alpha_(alpha) {
    struct Turn {
        uint16_t orientation;
        bool mirror;
        bool flipRows;
    };
    // Orientations not listed here, such as top-left and left-top, keep both flags false.
    static constexpr Turn kTurns[] = {
        {ORIENTATION_TOPRIGHT, true, false}, {ORIENTATION_RIGHTTOP, true, false},
        {ORIENTATION_BOTRIGHT, true, true},  {ORIENTATION_RIGHTBOT, true, true},
        {ORIENTATION_BOTLEFT, false, true},  {ORIENTATION_LEFTBOT, false, true},
    };
    for (const auto& turn : kTurns)
        if (turn.orientation == output.orientation) {
            mirror_ = turn.mirror;
            flipRows_ = turn.flipRows;
        }
}

bool TiffRows::Open() {
    // Without a plane alpha_ stays set, so Put still turns transparent pixels white.
    if (!alpha_ || !rows_.alpha) return true;
    if (!AllocateAlpha(rows_, width_)) return false;
    plane_ = rows_.alpha->data();
    return true;
}

void TiffRows::Put(uint32_t y, uint32_t x0, size_t count, const uint8_t* bgr, const uint8_t* alpha) {
    const size_t row = RowOf(y);
    uint8_t* target = rows_.Row(row);
    if (!alpha_ && !mirror_) {
        std::memcpy(target + size_t{x0} * 3, bgr, count * 3);
        return;
    }
    uint8_t* plane = plane_ ? plane_ + rows_.Index(row) * width_ : nullptr;
    for (size_t i = 0; i < count; ++i, bgr += 3) {
        // Mirrored, a block lands from the right: with width 10 and x0 2, its first pixel goes to
        // column 7 and the next to column 6.
        const size_t column = mirror_ ? width_ - 1 - (x0 + i) : x0 + i;
        uint8_t* pixel = target + column * 3;
        if (alpha_ && alpha[i] == 0)
            std::memset(pixel, 255, 3);
        else
            std::memcpy(pixel, bgr, 3);
        if (plane) plane[column] = alpha[i];
    }
}

void TiffRows::Clear(uint32_t first, uint32_t count) {
    for (uint32_t y = first; y < first + count; ++y) {
        const size_t row = RowOf(y);
        std::memset(rows_.Row(row), 0, size_t{width_} * 3);
        if (plane_) std::memset(plane_ + rows_.Index(row) * width_, 0, width_);
    }
}

void TiffRows::Finish(uint32_t first, uint32_t count) {
    if (!profile_) return;
    for (uint32_t y = first; y < first + count; ++y) {
        uint8_t* row = rows_.Row(RowOf(y));
        // The conversion is in place, so finishing a row twice would convert it twice.
        profile_.Convert(row, row, width_);
    }
}

}  // namespace imgcodec
