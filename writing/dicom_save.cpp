/*
 * Saves a raster as DICOM by passing a copied path and the raster to a component loaded on each
 * call.
 */
#include "writing/dicom_save.h"

#include <array>
#include <cstring>

#include "component/loader.h"
#include "component/sibling_slots.h"
#include "platform.h"

namespace imageio3 {

namespace dicom = siblings::dicom;

int32_t SaveDicomFile(const char* path, const ImageDesc& raster) {
    // A shortened path would name another file, so a longer one is refused.
    const size_t length = std::strlen(path);
    if (length > siblings::kMaxSiblingPath) return 0;
    // The extra zeroed byte terminates even a path of maximum length.
    std::array<char, siblings::kMaxSiblingPath + 1> pathCopy{};
    std::memcpy(pathCopy.data(), path, length);

    const auto component = ComponentRef::Load(dicom::kFile);
    if (!component) {
        platform::ShowMessage("Create DICOM dll failure.");
        return 0;
    }
    // Only the low byte of the answer counts: 0x0100 becomes 0, 0x0101 becomes 1.
    return static_cast<int32_t>(
        component.Call<dicom::SaveDicomFn>(dicom::kSaveDicom, pathCopy.data(), &raster) & 0xFFu);
}

}  // namespace imageio3
