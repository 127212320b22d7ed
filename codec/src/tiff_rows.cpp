#include "tiff_rows.h"

#include <tiffio.h>

namespace imgcodec {

TiffRows::TiffRows(DecodedImage& out, uint16_t orientation)
    : bits_(out.bits.data()),
      alpha_(out.alpha.data()),
      stride_(static_cast<size_t>(DibStride(out.info.bmiHeader.biWidth, 24))),
      width_(static_cast<uint32_t>(out.info.bmiHeader.biWidth)),
      height_(static_cast<uint32_t>(out.info.bmiHeader.biHeight)) {
    struct Turn {
        uint16_t orientation;
        bool mirror;
        bool flipRows;
    };
    static constexpr Turn kTurns[] = {
        {ORIENTATION_TOPRIGHT, true, false}, {ORIENTATION_RIGHTTOP, true, false},
        {ORIENTATION_BOTRIGHT, true, true},  {ORIENTATION_RIGHTBOT, true, true},
        {ORIENTATION_BOTLEFT, false, true},  {ORIENTATION_LEFTBOT, false, true},
    };
    for (const auto& turn : kTurns)
        if (turn.orientation == orientation) {
            mirror_ = turn.mirror;
            flipRows_ = turn.flipRows;
        }
}

}  // namespace imgcodec
