/*
 * Asks the document's collage component for a picture, after an optional tag check, and hands the
 * record it returns to TakeOverRecord.
 */
#include "protocol/sibling_slots.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"

namespace imageio3 {

namespace collage = siblings::collage;

// The collage component, once loaded, stays with the document until it is destroyed.
int32_t LoadCollage(ImageDocument& document, int32_t withPixels, uint16_t expectedTag) {
    SiblingPath path(document.path().c_str());
    if (!path) return 0;
    const ComponentRef& component = document.Collage();
    if (!component) return 0;
    if (expectedTag != 0) {
        // Starts at 0, so a call that leaves it unset cannot match the nonzero tag expected.
        int32_t tag = 0;
        component.Call<collage::GetCollageTagFn>(collage::kGetCollageTag, path.get(), &tag);
        // Only the low 16 bits count: 0x12345 matches an expected 0x2345.
        if ((tag & 0xFFFF) != expectedTag) return 0;
    }
    ImageDesc* image = nullptr;
    if (component.Call<collage::ReadCollageFn>(collage::kReadCollage, path.get(), &image) != 1) return 0;
    return TakeOverRecord(document, image, withPixels);
}

}  // namespace imageio3
