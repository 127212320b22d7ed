// figure3: shape files, drawn into the caller's raster.
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace figure = imageio3::siblings::figure;
using imageio3::ComponentBase;

// observed: target width, height, stride, and 1 when its raster arrived zero-filled.
// Claims are written into the target after drawing.
int32_t IMAGEIO3_SLOT DrawFigure(ComponentBase*, char* path, imageio3::ImageDesc* target, int32_t flag) {
    auto& call = Record(figure::kDrawFigure, path, {Addr(target), flag});
    call.observed[0] = target->width;
    call.observed[1] = target->height;
    call.observed[2] = target->stride;
    const size_t size = static_cast<size_t>(target->stride) * static_cast<size_t>(target->height);
    call.observed[3] = target->bits ? AllZero(target->bits, size) : 0;
    if (target->bits) FillPattern(target->bits, target->stride, target->height);
    ApplyClaims(*target);
    return ResultFor(figure::kDrawFigure);
}

const Table& TheTable() {
    static const Table table{
        {figure::kDrawFigure, imageio3::AsSlot<figure::DrawFigureFn>(&DrawFigure)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
