/*
 * Hands a raster to the separately loaded DICOM component, after copying the path into the form
 * that component takes.
 */
#include "interchange/dicom_save.h"

#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "document/sibling_transfer.h"
#include "imageio3/messages.h"
#include "platform/platform.h"

namespace imageio3 {

namespace dicom = siblings::dicom;

int32_t SaveDicomFile(const char* path, const ImageDesc& raster) {
    SiblingPath pathCopy(path);
    if (!pathCopy) return 0;
    const auto component = ComponentRef::Load(dicom::kFile);
    if (!component) {
        platform::ShowMessage(messages::kNoDicomComponent);
        return 0;
    }
    // Only the low byte of the returned value is the result, so 0x100 counts as 0, a failure.
    return static_cast<int32_t>(
        component.Call<dicom::SaveDicomFn>(dicom::kSaveDicom, pathCopy.get(), &raster) & 0xFFu);
}

}  // namespace imageio3
