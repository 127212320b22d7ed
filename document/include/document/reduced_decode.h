// Decoding the whole picture for a fit or fill delivery: the codec may reduce it
// as far as the delivery's geometry allows.
#pragma once

#include <optional>

#include "raster/fit_geometry.h"
#include "imageio3/imageio3.h"
#include "imgcodec/codec_image.h"

namespace imageio3 {

// DecodeImage(path), told the intermediate raster that fitting or filling the
// whole picture into `target` needs, so the picture is never decoded smaller than
// that; a reduced picture smaller than it is decoded again whole. When the codec
// holds a reduced picture, `reducedFrom` is the whole picture's size. False when
// a decode fails.
bool DecodeForResampling(CodecImage& codec, const char* path, const ImageDesc& target, FitMode mode,
                         std::optional<PictureSize>& reducedFrom);

}  // namespace imageio3
