// The comparison rules of refs/README.md.
#pragma once

#include <string>

#include "codec_picture.h"
#include "corpus_index.h"
#include "ref_image.h"

namespace corpustest {

struct Verdict {
    bool match = false;
    std::string detail;  // why not, for the log
};

// Pixels whose reference alpha is below 255 are not compared. "visual" checks only
// that the aspect ratio agrees, since the rendering size is a choice.
Verdict Compare(const CodecPicture& ours, const RgbaImage& reference, const Reference& rule);

// Same size, and every channel within `tolerance` at the precision the codec
// delivered (16-bit pixels hold fewer bits), where the reference is opaque.
Verdict CompareWithin(const CodecPicture& ours, const RgbaImage& reference, int tolerance);

}  // namespace corpustest
