// resample3: scales 24-bit rasters in document layout for fit and fill delivery.
#include <new>

#include "protocol/component_base.h"
#include "protocol/sibling_slots.h"
#include "platform/stay_loaded.h"
#include "zimg_scaler.h"

namespace {

using imageio3::ComponentBase;
using imageio3::ImageDesc;
namespace resample = imageio3::siblings::resample;

struct Resampler : ComponentBase {
    explicit Resampler(imageio3::ModuleHandle module);

    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
};

// Valid only for components that CreateClassOnce made, since the cast is unchecked.
Resampler& Self(ComponentBase* self) { return *static_cast<Resampler*>(self); }

// The gate for both descriptors before their sizes are cast to unsigned. The row size is computed
// in 64 bits because three times a large width overflows 32, and a negative stride fails the
// comparison.
bool Usable(const ImageDesc* desc) {
    return desc && desc->bits && desc->bitsPerPixel == 24 && desc->width > 0 && desc->height > 0 &&
           desc->stride >= int64_t{desc->width} * 3;
}

resample3::Plane24 PlaneOf(const ImageDesc& desc) {
    return {desc.bits, desc.stride, static_cast<unsigned>(desc.width), static_cast<unsigned>(desc.height)};
}

int32_t IMAGEIO3_SLOT SetTarget(ComponentBase* self, int32_t width, int32_t height, int32_t, int32_t* outWidth,
                  int32_t* outHeight) {
    // Refused before anything is stored, so a bad call leaves the previous target in place.
    if (width <= 0 || height <= 0) return 0;
    Self(self).targetWidth = width;
    Self(self).targetHeight = height;
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = height;
    return 1;
}

// The destination descriptor's own size is the one filled: it is what describes
// the memory the caller handed over.
int32_t IMAGEIO3_SLOT Resample(ComponentBase*, const ImageDesc* source, ImageDesc* destination) {
    if (!Usable(source) || !Usable(destination)) return 0;
    try {
        // Tile lists are vectors and may throw when memory runs out; the catch turns that into the
        // same 0 as a refusal, so no exception crosses the slot.
        return resample3::Scale(PlaneOf(*source), PlaneOf(*destination)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Callers reach these functions by position, so the order of the entries is part of the interface.
const imageio3::Slot kTable[resample::kSlotCount] = {
    imageio3::AsSlot<imageio3::DestroyFn>(&imageio3::DeletingDestructor<Resampler>),
    imageio3::AsSlot<imageio3::AddRefFn>(&imageio3::BaseAddRef),
    imageio3::AsSlot<imageio3::ReleaseFn>(&imageio3::BaseRelease),
    imageio3::AsSlot<resample::SetTargetFn>(&SetTarget),
    imageio3::AsSlot<resample::ResampleFn>(&Resample),
};

// Defined down here because it needs kTable, which in turn needs the complete Resampler type.
Resampler::Resampler(imageio3::ModuleHandle module) { imageio3::InitComponent(*this, kTable, module); }

// zimg keeps its last error in thread-local state.
void StayResident() { platform::StayLoadedForThreadLocals(reinterpret_cast<const void*>(&StayResident)); }

}  // namespace

extern "C" __attribute__((visibility("default"))) ComponentBase* CreateClassOnce(imageio3::ModuleHandle module) {
    if (!module) return nullptr;
    // Done before the first object exists, so the module is already pinned when zimg first runs
    // for it.
    StayResident();
    // Failed allocation gives the caller null, the same answer as for a null module.
    return new (std::nothrow) Resampler(module);
}
