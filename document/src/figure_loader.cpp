#include "protocol/sibling_slots.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"
#include "raster/image_desc.h"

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

    document.Describe(shape);
    platform::PageBuffer raster = platform::PageBuffer::Allocate(static_cast<size_t>(bytes));
    if (!raster) return 0;
    // Drawn on a copy: what the component does to the descriptor never reaches the document.
    ImageDesc drawing = shape;
    drawing.bits = raster.data();
    component.Call<figure::DrawFigureFn>(figure::kDrawFigure, path.get(), &drawing, 0);
    document.Take(shape, std::move(raster));
    return 1;
}

}  // namespace imageio3
