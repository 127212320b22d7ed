// The DICOM component: its object, its operation table and the module's only
// export. Each operation catches everything, so no exception leaves the module.
#include <memory>
#include <new>

#include "protocol/component_base.h"
#include "protocol/sibling_slots.h"
#include "raster/info_header.h"
#include "platform/stay_loaded.h"
#include "dcmtk_runtime.h"
#include "dicom_picture.h"
#include "secondary_capture.h"

namespace dicomio3 {
namespace {

namespace slots = imageio3::siblings::dicom;
using imageio3::ComponentBase;
using imageio3::ImageDesc;
using imageio3::ModuleHandle;
using imageio3::Slot;

// Holds at most one open picture, which OpenDicomSlot replaces and the three Get slots read. Each
// of those returns 0 while there is none.
struct DicomComponent : ComponentBase {
    explicit DicomComponent(ModuleHandle module);
    // The file of the last successful OpenDicom, for the calls that follow it.
    std::unique_ptr<DicomPicture> picture;
};

DicomComponent& AsDicom(ComponentBase* self) { return *static_cast<DicomComponent*>(self); }

// Turns the operation's bool into 1 or 0 and any exception, such as std::bad_alloc while a large
// picture is decoded, into 0. Callers arrive through a table of plain function pointers, where
// failure can only be a return value.
template <typename Operation>
int32_t Guarded(Operation operation) {
    try {
        return operation() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Slot 3 belongs to no operation of this component.
using ReservedFn = int32_t IMAGEIO3_SLOT(ComponentBase*);
int32_t IMAGEIO3_SLOT ReservedSlot(ComponentBase*) { return 0; }

uint32_t IMAGEIO3_SLOT OpenDicomSlot(ComponentBase* self, char* path) {
    DicomComponent& component = AsDicom(self);
    // Dropped before anything can fail, so after an unsuccessful open the Get slots return 0
    // instead of describing the previous file.
    component.picture.reset();
    return static_cast<uint32_t>(Guarded([&] {
        // Has to come before Open, which decodes at once and needs the decoders registered. It
        // runs inside Guarded so that an exception from it becomes 0 too.
        EnsureDcmtkReady();
        component.picture = DicomPicture::Open(path);
        return component.picture != nullptr;
    }));
}

int32_t IMAGEIO3_SLOT GetDicomInfoSlot(ComponentBase* self, BITMAPINFO* info) {
    const DicomPicture* picture = AsDicom(self).picture.get();
    if (!picture || !info) return 0;
    // The 24 bits per pixel match the three bytes Render writes for each pixel, grey pictures
    // included. Only bmiHeader is filled; the rest of the caller's BITMAPINFO stays as it was.
    info->bmiHeader = imageio3::InfoHeader(static_cast<int32_t>(picture->width()),
                                           static_cast<int32_t>(picture->height()), 24, picture->pixelDataSize());
    return 1;
}

int32_t IMAGEIO3_SLOT GetPixelDataSizeSlot(ComponentBase* self, uint32_t* size) {
    const DicomPicture* picture = AsDicom(self).picture.get();
    if (!picture || !size) return 0;
    *size = picture->pixelDataSize();
    return 1;
}

// No length is passed, so the buffer must hold the size GetPixelDataSizeSlot reports for the same
// open file. A picture 5 wide and 2 high has 15 bytes per row, padded to 16, and so needs 32.
int32_t IMAGEIO3_SLOT GetPixelDataSlot(ComponentBase* self, void* buffer) {
    DicomPicture* picture = AsDicom(self).picture.get();
    if (!picture || !buffer) return 0;
    return Guarded([&] { return picture->Render(static_cast<uint8_t*>(buffer)); });
}

// Works from the raster alone: the component is unused, so saving neither needs an open picture
// nor disturbs one.
uint32_t IMAGEIO3_SLOT SaveDicomSlot(ComponentBase*, const char* path, const ImageDesc* raster) {
    if (!raster) return 0;
    return static_cast<uint32_t>(Guarded([&] {
        EnsureDcmtkReady();
        return SaveSecondaryCapture(path, *raster);
    }));
}

const Slot* Table() {
    using imageio3::AsSlot;
    // The position in this array is the slot number callers use, from 0 for the destructor to 8
    // for SaveDicomSlot, so entries must not be reordered, and the reserved entry keeps the later
    // ones in place. The table is static because components keep using it after Table returns.
    static const Slot kTable[slots::kSlotCount] = {
        AsSlot<imageio3::DestroyFn>(&imageio3::DeletingDestructor<DicomComponent>),
        AsSlot<imageio3::AddRefFn>(&imageio3::BaseAddRef),
        AsSlot<imageio3::ReleaseFn>(&imageio3::BaseRelease),
        AsSlot<ReservedFn>(&ReservedSlot),
        AsSlot<slots::OpenDicomFn>(&OpenDicomSlot),
        AsSlot<slots::GetDicomInfoFn>(&GetDicomInfoSlot),
        AsSlot<slots::GetPixelDataSizeFn>(&GetPixelDataSizeSlot),
        AsSlot<slots::GetPixelDataFn>(&GetPixelDataSlot),
        AsSlot<slots::SaveDicomFn>(&SaveDicomSlot),
    };
    return kTable;
}

DicomComponent::DicomComponent(ModuleHandle module) { imageio3::InitComponent(*this, Table(), module); }

// Unloading still counts as the family protocol has it; it only unmaps nothing.
void StayResident() { platform::StayLoaded(reinterpret_cast<const void*>(&StayResident)); }

}  // namespace
}  // namespace dicomio3

extern "C" __attribute__((visibility("default"))) imageio3::ComponentBase* CreateClassOnce(
    imageio3::ModuleHandle module) {
    if (!module) return nullptr;
    // Done before the component exists, because its table points at functions inside this module,
    // which must stay mapped for as long as anyone may call them.
    dicomio3::StayResident();
    // The nothrow form makes an allocation failure a null result, not an exception crossing the C
    // boundary.
    return new (std::nothrow) dicomio3::DicomComponent(module);
}
