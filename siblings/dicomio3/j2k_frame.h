// The first frame of JPEG 2000 pixel data: the bytes of the fragments it spans.
#pragma once

#include <cstdint>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcpixseq.h"

namespace dicomio3 {

// Empty when the sequence holds no frame. A frame ends where the offset table or
// one fragment per frame says, else with the fragment that ends its code stream.
// May throw std::bad_alloc.
std::vector<uint8_t> FirstFrame(DcmPixelSequence& fragments, Sint32 frames);

}  // namespace dicomio3
