// Reading an opened picture into a host raster the way a command asks for it.
#pragma once

#include <cstdint>
#include <optional>

#include "picture.h"

namespace host {

struct ReadSpec {
    std::optional<Size> target;                  // resampled into this size; else the picture's own
    uint8_t targetMode = imageio3::kDeliverFit;  // or kDeliverFill
    bool alpha = false;                          // lay an alpha channel on white
    bool autoOrient = false;                     // turn upright by the EXIF orientation
};

// A new raster holding the picture as `spec` asks; empty when the module refuses
// to deliver it. Throws std::bad_alloc when the raster cannot be had.
std::optional<HostRaster> ReadPicture(const OpenPicture& picture, const ReadSpec& spec);

// The picture turned upright by `orientation`, then fitted into or filling
// `target` (mode kDeliverFit or kDeliverFill) and centred on white; never turned
// to suit the target. The module resamples it into a raster of the picture's own
// proportions, which it places without turning.
std::optional<HostRaster> ReadUpright(const OpenPicture& picture, Size target, uint8_t mode, uint16_t orientation);

}  // namespace host
