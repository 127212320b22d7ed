#include "protocol/sibling_slots.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"

namespace imageio3 {

namespace figure = siblings::figure;

// Without a target the shape is drawn at the size the header reported, so the
// host's raster matches what it was told.
int32_t LoadFigure(ImageDocument& document, const ImageDesc* target) {
    SiblingPath path(document.path().c_str());
    if (!path) return 0;
    ImageDesc shape{0, kShapeInfoSide, kShapeInfoSide, kShapeInfoSide * 3, 1, 24, nullptr};
    if (target) CopyLayout(shape, *target);
    const int64_t bytes = LayoutBytes(shape.width, shape.height, shape.stride);
    if (bytes < 0) return 0;
    ComponentRef component = ComponentRef::Load(figure::kFile);
    if (!component) return 0;

    CopyLayout(document.desc, shape);
    if (!document.ReplaceRaster(static_cast<size_t>(bytes))) return 0;
    const ImageDesc allocated = document.desc;
    component.Call<figure::DrawFigureFn>(figure::kDrawFigure, path.get(), &document.desc, 0);
    RestoreLayout(document.desc, allocated);
    return 1;
}

}  // namespace imageio3
