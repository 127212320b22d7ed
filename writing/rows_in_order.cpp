#include "writing/rows_in_order.h"

namespace imageio3 {

int32_t ExpandRowsInOrder(const DibSource& source, int64_t sourceStride, const ImageDesc& destination,
                          RowOrder order) {
    if (order == RowOrder::Flip) return ExpandRows(source, destination);
    // One row at a time keeps each source row on the destination row of the same index.
    DibSource row = source;
    ImageDesc target = destination;
    target.height = 1;
    for (int64_t i = 0; i < destination.height; ++i) {
        row.rows = source.rows + i * sourceStride;
        target.bits = destination.bits + i * destination.stride;
        if (!ExpandRows(row, target)) return 0;
    }
    return 1;
}

}  // namespace imageio3
