// resample3: a deterministic nearest-neighbour scaler, so that tests can see where
// every source pixel lands: destination (x, y) takes source (x * SW / DW, y * SH / DH).
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace resample = imageio3::siblings::resample;
using imageio3::ComponentBase;

int32_t IMAGEIO3_SLOT SetTarget(ComponentBase* self, int32_t width, int32_t height, int32_t flag, int32_t* outWidth,
                  int32_t* outHeight) {
    Record(resample::kSetTarget, nullptr, {width, height, flag, Addr(outWidth), Addr(outHeight)});
    Self(self).targetWidth = width;
    Self(self).targetHeight = height;
    return ResultFor(resample::kSetTarget);
}

// observed: source width and height, destination width and height.
int32_t IMAGEIO3_SLOT Resample(ComponentBase*, const imageio3::ImageDesc* source, imageio3::ImageDesc* destination) {
    auto& call = Record(resample::kResample, nullptr, {Addr(source), Addr(destination)});
    call.observed[0] = source->width;
    call.observed[1] = source->height;
    call.observed[2] = destination->width;
    call.observed[3] = destination->height;
    for (int64_t y = 0; y < destination->height; ++y) {
        const int64_t sy = y * source->height / destination->height;
        for (int64_t x = 0; x < destination->width; ++x) {
            const int64_t sx = x * source->width / destination->width;
            std::memcpy(destination->bits + y * destination->stride + x * 3,
                        source->bits + sy * source->stride + sx * 3, 3);
        }
    }
    return ResultFor(resample::kResample);
}

const Table& TheTable() {
    static const Table table{
        {resample::kSetTarget, imageio3::AsSlot<resample::SetTargetFn>(&SetTarget)},
        {resample::kResample, imageio3::AsSlot<resample::ResampleFn>(&Resample)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
