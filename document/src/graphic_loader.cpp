#include "protocol/sibling_slots.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"
#include "raster/image_desc.h"

namespace imageio3 {
namespace {

namespace graphic = siblings::graphic;

bool SameDesc(const ImageDesc& a, const ImageDesc& b) {
    return a.reserved == b.reserved && a.width == b.width && a.height == b.height && a.stride == b.stride &&
           a.planes == b.planes && a.bitsPerPixel == b.bitsPerPixel && a.bits == b.bits;
}

}  // namespace

// The component reads in two passes on a copy of the document's descriptor: with
// bits null it fills in the size, with a raster of that size it fills the raster.
// The document takes the size of the first pass whatever the second does to the
// copy, and keeps the raster when the second pass fails.
int32_t LoadGraphic(ImageDocument& document, int32_t withPixels) {
    SiblingPath path(document.path().c_str());
    if (!path) return 0;
    ComponentRef component = ComponentRef::Load(graphic::kFile);
    if (!component) return 0;
    document.ReleaseRaster();
    ImageDesc layout = document.desc();
    const int32_t sized = component.Call<graphic::ReadGraphicFn>(graphic::kReadGraphic, path.get(), &layout);
    layout.bits = nullptr;  // the size pass hands back no raster of ours
    if (!sized) return 0;
    const int64_t bytes = ReportedLayoutBytes(layout.width, layout.height, layout.stride);
    if (bytes < 0) return 0;
    document.Describe(layout);
    // A picture of no pixels has nothing for a pixel pass to fill.
    if (!withPixels || bytes == 0) return 1;

    platform::PageBuffer raster = platform::PageBuffer::Allocate(static_cast<size_t>(bytes));
    if (!raster) return 0;
    ImageDesc filling = layout;
    filling.bits = raster.data();
    const ImageDesc handed = filling;
    const int32_t filled = component.Call<graphic::ReadGraphicFn>(graphic::kReadGraphic, path.get(), &filling);
    document.Take(layout, std::move(raster));
    return filled && SameDesc(filling, handed) ? 1 : 0;
}

}  // namespace imageio3
