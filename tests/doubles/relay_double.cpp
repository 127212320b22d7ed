// relay3: receives a delivered raster.
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace relay = imageio3::siblings::relay;
using imageio3::ComponentBase;

// observed: width, height, stride of the raster, checksum of stride x height bytes,
// then its reserved, planes and bitsPerPixel.
uint32_t IMAGEIO3_SLOT ReceiveRaster(ComponentBase*, imageio3::ImageDesc* raster, int32_t value1, int32_t value2) {
    auto& call = Record(relay::kReceiveRaster, nullptr, {Addr(raster), value1, value2});
    call.observed[0] = raster->width;
    call.observed[1] = raster->height;
    call.observed[2] = raster->stride;
    call.observed[3] = Checksum(raster->bits, static_cast<size_t>(raster->stride) * raster->height);
    call.observed[4] = raster->reserved;
    call.observed[5] = raster->planes;
    call.observed[6] = raster->bitsPerPixel;
    return static_cast<uint32_t>(ResultFor(relay::kReceiveRaster));
}

const Table& TheTable() {
    static const Table table{
        {relay::kReceiveRaster, imageio3::AsSlot<relay::ReceiveRasterFn>(&ReceiveRaster)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
