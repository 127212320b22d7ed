// The first frame of encapsulated pixel data (JPEG 2000 or JPEG): the bytes of
// the fragments it spans.
#pragma once

#include <cstdint>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"

namespace dicomio3 {

// Empty when the pixel data is not encapsulated or holds no frame. A frame ends
// where the offset table or one fragment per frame says, else with the fragment
// that ends its code stream (both end with the bytes ff d9). May throw std::bad_alloc.
std::vector<uint8_t> FirstEncapsulatedFrame(DcmDataset& dataset, Sint32 frames);

}  // namespace dicomio3
