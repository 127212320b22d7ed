// Where a picture goes when it is fitted into or fills a target raster: the size
// of the intermediate raster the resampler produces, its offsets and whether it is
// placed turned by a quarter turn clockwise.
#pragma once

#include <cstdint>

namespace imageio3 {

enum class FitMode : int32_t { Fit = 0, Fill = 1 };

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

struct FitCandidate {
    uint64_t width = 0;   // RW; may exceed 32 bits for extreme ratios, the caller refuses those
    uint64_t height = 0;  // RH
    uint64_t p = 0;       // columns: placement (fit) or crop start (fill)
    uint64_t q = 0;       // rows
    bool turned = false;
};

// Source SW x SH into destination DW x DH. A source without pixels gives an empty
// candidate (nothing to resample).
FitCandidate FitGeometry(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t destinationWidth,
                         uint32_t destinationHeight, FitMode mode);

}  // namespace imageio3
