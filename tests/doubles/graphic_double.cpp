// grafdoc3: graphic documents, read in two calls (size, then pixels).
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace graphic = imageio3::siblings::graphic;
using imageio3::ComponentBase;

// observed[0]: 1 when bits was null (a size query); observed[1]: 1 when the raster
// it was given arrived zero-filled.
int32_t IMAGEIO3_SLOT ReadGraphic(ComponentBase*, char* path, imageio3::ImageDesc* desc) {
    auto& call = Record(graphic::kReadGraphic, path, {Addr(desc)});
    call.observed[0] = desc->bits == nullptr;
    if (!desc->bits) {
        const Control& c = TheControl();
        desc->width = c.width;
        desc->height = c.height;
        desc->stride = (c.width * 3 + 1) & ~1;
        desc->planes = 1;
        desc->bitsPerPixel = 24;
        if (!c.claimOnPixelPass) ApplyClaims(*desc);
    } else {
        call.observed[1] = AllZero(desc->bits, static_cast<size_t>(desc->stride) * desc->height);
        FillPattern(desc->bits, desc->stride, desc->height);
        if (TheControl().claimOnPixelPass) ApplyClaims(*desc);
    }
    return ResultFor(graphic::kReadGraphic);
}

const Table& TheTable() {
    static const Table table{
        {graphic::kReadGraphic, imageio3::AsSlot<graphic::ReadGraphicFn>(&ReadGraphic)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
