/*
 * Loads a picture through a separately loaded component, which reads the file into a record of its
 * own that TakeOverRecord then copies into the document.
 */
#include <array>

#include "protocol/sibling_slots.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"

namespace imageio3 {

namespace mds = siblings::mds;

int32_t LoadMds(ImageDocument& document) {
    SiblingPath path(document.path().c_str());
    if (!path) return 0;
    ComponentRef component = ComponentRef::Load(mds::kFile);
    if (!component) return 0;
    std::array<uint8_t, mds::kWorkAreaSize> workArea{};
    ImageDesc* image = nullptr;
    if (!component.Call<mds::ReadMdsFn>(mds::kReadMds, path.get(), static_cast<void*>(workArea.data()), 1, 0,
                                        0, &image, 0, 0))
        return 0;
    // The pixels are copied here, so freeing the record afterwards leaves the document's raster
    // intact.
    const int32_t result = TakeOverRecord(document, image, 1);
    // The record goes back to the component whether or not it was taken over.
    if (image) component.Call<mds::FreeMdsImageFn>(mds::kFreeMdsImage, image);
    return result;
}

}  // namespace imageio3
