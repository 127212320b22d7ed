#include "protocol/sibling_slots.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"

namespace imageio3 {

namespace graphic = siblings::graphic;

// The component reads in two passes on the document's own descriptor: with bits
// null it fills in the size, with a raster of that size it fills the raster.
int32_t LoadGraphic(ImageDocument& document, int32_t withPixels) {
    SiblingPath path(document.path().c_str());
    if (!path) return 0;
    ComponentRef component = ComponentRef::Load(graphic::kFile);
    if (!component) return 0;
    ImageDesc& desc = document.desc;
    document.ReleaseRaster();
    const int32_t sized = component.Call<graphic::ReadGraphicFn>(graphic::kReadGraphic, path.get(), &desc);
    desc.bits = nullptr;  // the size pass hands back no raster of ours
    if (!sized) return 0;
    const int64_t bytes = LayoutBytes(desc.width, desc.height, desc.stride);
    if (bytes < 0) return 0;
    if (!withPixels) return 1;

    if (!document.ReplaceRaster(static_cast<size_t>(bytes))) return 0;
    const ImageDesc allocated = desc;
    const int32_t filled = component.Call<graphic::ReadGraphicFn>(graphic::kReadGraphic, path.get(), &desc);
    if (!RestoreLayout(desc, allocated)) return 0;
    return filled ? 1 : 0;
}

}  // namespace imageio3
