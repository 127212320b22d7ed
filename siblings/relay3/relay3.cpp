// relay3: the reference receiver of relayed rasters. With IMAGEIO3_RELAY_DIR set
// it stores each raster as relay-<n>.bmp in that folder; without it, it prints
// one line with the raster's size, the two passed values and a checksum of its
// pixel bytes (64-bit FNV-1a, rows top first, row ends excluded).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bmp_file.h"
#include "protocol/component_base.h"
#include "protocol/sibling_slots.h"
#include "relay_folder.h"

namespace {

using imageio3::ComponentBase;
using imageio3::ImageDesc;
namespace relay = imageio3::siblings::relay;

constexpr char kFolderVariable[] = "IMAGEIO3_RELAY_DIR";

struct Receiver : ComponentBase {
    explicit Receiver(imageio3::ModuleHandle module);
};

bool Store(const char* folder, const ImageDesc& raster) {
    const auto file = relay3::EncodeBmp(raster);
    std::string name;
    return file && relay3::StoreNumbered(folder, *file, name);
}

bool Print(const ImageDesc& raster, int32_t value1, int32_t value2) {
    const int written = std::printf("relay3: %d x %d, values %" PRId32 " %" PRId32 ", checksum %016" PRIx64 "\n",
                                    raster.width, raster.height, value1, value2, relay3::PixelChecksum(raster));
    return written > 0 && std::fflush(stdout) == 0;
}

uint32_t IMAGEIO3_SLOT ReceiveRaster(ComponentBase*, ImageDesc* raster, int32_t value1, int32_t value2) {
    if (!relay3::Usable(raster)) return 0;
    try {
        const char* folder = std::getenv(kFolderVariable);
        const bool done = folder && *folder ? Store(folder, *raster) : Print(*raster, value1, value2);
        return done ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Slots 3 to 35 belong to operations of the family this receiver does not offer.
const imageio3::Slot* Table() {
    static const auto table = [] {
        struct Slots {
            imageio3::Slot slot[relay::kSlotCount] = {};
        } t;
        t.slot[imageio3::kSlotDestroy] = imageio3::AsSlot<imageio3::DestroyFn>(&imageio3::DeletingDestructor<Receiver>);
        t.slot[imageio3::kSlotAddRef] = imageio3::AsSlot<imageio3::AddRefFn>(&imageio3::BaseAddRef);
        t.slot[imageio3::kSlotRelease] = imageio3::AsSlot<imageio3::ReleaseFn>(&imageio3::BaseRelease);
        t.slot[relay::kReceiveRaster] = imageio3::AsSlot<relay::ReceiveRasterFn>(&ReceiveRaster);
        return t;
    }();
    return table.slot;
}

Receiver::Receiver(imageio3::ModuleHandle module) { imageio3::InitComponent(*this, Table(), module); }

}  // namespace

extern "C" __attribute__((visibility("default"))) ComponentBase* CreateClassOnce(imageio3::ModuleHandle module) {
    if (!module) return nullptr;
    return new (std::nothrow) Receiver(module);
}
