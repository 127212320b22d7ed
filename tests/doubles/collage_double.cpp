// collage3: collage documents; the object is kept by the document between reads.
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace collage = imageio3::siblings::collage;
using imageio3::ComponentBase;

// observed[0]: the value *tag held on entry.
int32_t IMAGEIO3_SLOT GetCollageTag(ComponentBase*, char* path, int32_t* tag) {
    Record(collage::kGetCollageTag, path, {Addr(tag)}).observed[0] = *tag;
    *tag = TheControl().tag;
    return ResultFor(collage::kGetCollageTag);
}

int32_t IMAGEIO3_SLOT ReadCollage(ComponentBase* self, char* path, imageio3::ImageDesc** image) {
    Record(collage::kReadCollage, path, {Addr(image)});
    *image = Self(self).MakePicture();
    return ResultFor(collage::kReadCollage);
}

const Table& TheTable() {
    static const Table table{
        {collage::kGetCollageTag, imageio3::AsSlot<collage::GetCollageTagFn>(&GetCollageTag)},
        {collage::kReadCollage, imageio3::AsSlot<collage::ReadCollageFn>(&ReadCollage)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
