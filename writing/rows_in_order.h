// The row expanders in either row order: DIB order (first source row is the
// bottom of the picture) or delivery order (first source row is the top).
#pragma once

#include <cstdint>

#include "document/image_desc.h"
#include "document/row_expanders.h"

namespace imageio3 {

// Source rows are `sourceStride` bytes apart; destination.height rows are written.
// Returns ExpandRows' answer.
int32_t ExpandRowsInOrder(const DibSource& source, int64_t sourceStride, const ImageDesc& destination,
                          RowOrder order);

}  // namespace imageio3
