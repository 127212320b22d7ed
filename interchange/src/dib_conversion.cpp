/*
 * Converts a locked DIB block into a caller's 24-bit raster in two calls: one without bits to
 * learn the size, one with bits to receive the pixels. The header is read and the descriptor
 * rewritten in both; only the second locates the rows and expands them.
 */
#include "interchange/dib_conversion.h"

#include "raster/image_desc.h"
#include "raster/row_expanders.h"
#include "platform/platform.h"
#include "interchange/dib_layout.h"
#include "imageio3/messages.h"

namespace imageio3 {
namespace {

bool IsConvertible(const DibFields& layout) {
    const int32_t b = layout.bitCount;
    return layout.compression == BI_RGB && (b == 1 || b == 2 || b == 4 || b == 8 || b == 24);
}

void Describe(ImageDesc& desc, const DibFields& layout) {
    SetDefaults24(desc);
    desc.width = static_cast<int32_t>(layout.width);
    desc.height = static_cast<int32_t>(layout.height);
    desc.stride = static_cast<int32_t>(DocumentStride(layout.width, 3));
}

}  // namespace

int32_t ConvertDib(DibHandle dib, ImageDesc* raster) {
    const platform::DibLock lock(dib);
    if (!lock || !raster) return 0;
    const auto layout = ReadDibLayout(lock.data(), lock.size());
    if (!layout) return 0;

    // The caller's sizes are read before Describe overwrites them; afterwards the capacity check
    // would compare the layout with itself.
    const int32_t givenWidth = raster->width;
    const int32_t givenHeight = raster->height;
    Describe(*raster, *layout);
    // A size query succeeds before the format is checked, so a 16-bit DIB is described here yet
    // refused once bits are supplied.
    if (!raster->bits) return 1;

    if (givenWidth < layout->width || givenHeight < layout->height) {
        platform::ShowMessage(messages::kMemoryTooSmall);
        return 0;
    }
    if (!IsConvertible(*layout)) return 0;
    const auto rows = LocateRows(*layout, lock.data(), lock.size());
    if (!rows) return 0;

    DibSource source;
    source.rows = rows->rows;
    source.bitCount = layout->bitCount;
    source.palette = rows->palette;
    source.topRowFirst = layout->topDown;
    return ExpandRows(source, *raster);
}

}  // namespace imageio3
