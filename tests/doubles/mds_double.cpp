// mdsio3: mds pictures.
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace mds = imageio3::siblings::mds;
using imageio3::ComponentBase;

// observed[0]: 1 when the work area arrived zero-filled.
int32_t IMAGEIO3_SLOT ReadMds(ComponentBase* self, char* path, void* workArea, int32_t a, int32_t b, int32_t c,
                imageio3::ImageDesc** image, int32_t d, int32_t e) {
    // The check reads kWorkAreaSize bytes, so the caller's area must be at least that large. The
    // record is handed out below even when the configured answer is 0.
    Record(mds::kReadMds, path, {Addr(workArea), a, b, c, Addr(image), d, e}).observed[0] =
        AllZero(workArea, mds::kWorkAreaSize);
    *image = Self(self).MakePicture();
    return ResultFor(mds::kReadMds);
}

// observed[0]: 1 when the record is the one ReadMds handed out.
int32_t IMAGEIO3_SLOT FreeMdsImage(ComponentBase* self, imageio3::ImageDesc* image) {
    // Compares addresses only and frees nothing: the descriptor and pixels belong to the object
    // and last until its destructor. A copy of the record would therefore log 0.
    Record(mds::kFreeMdsImage, nullptr, {Addr(image)}).observed[0] = image == &Self(self).desc;
    return ResultFor(mds::kFreeMdsImage);
}

const Table& TheTable() {
    static const Table table{
        {mds::kReadMds, imageio3::AsSlot<mds::ReadMdsFn>(&ReadMds)},
        {mds::kFreeMdsImage, imageio3::AsSlot<mds::FreeMdsImageFn>(&FreeMdsImage)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
