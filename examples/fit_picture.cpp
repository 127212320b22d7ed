// A host of the imageio3 module: loads it by file name, opens a picture, fits it
// into a raster of the size asked for and saves that raster.
//
//   fit_picture PICTURE OUT WIDTH HEIGHT      (OUT: .jpg, .bmp, .tif or .dcm)
//
// IMAGEIO3_MODULE_PATH names the installed module; the CMake package and the
// pkg-config file give it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imageio3/imageio3.h"

using namespace imageio3;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PICTURE OUT WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int32_t width = std::atoi(argv[3]);
    const int32_t height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0) return 2;

    void* module = dlopen(IMAGEIO3_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto* create = reinterpret_cast<CreateClassOnceFn*>(dlsym(module, kCreateClassOnceName));
    ComponentBase* io = create ? create(module) : nullptr;
    if (!io) {
        dlclose(module);
        return 1;
    }

    OpenRequest open{};
    open.size = kRequestSize;
    ImageDesc header{};
    bool done = CallSlot<OpenFn>(io, kSlotOpen, argv[1], &open, 1, &header) != 0;

    // The module's raster layout: 24 bits, top row first, rows of an even byte count.
    const auto stride = static_cast<int32_t>(DocumentStride(width, 3));
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
    ImageDesc raster{0, width, height, stride, 1, 24, pixels.data()};
    if (done) {
        ReadRequest read{};
        read.size = kRequestSize;
        read.deliveryMode = kDeliverFit;
        done = CallSlot<ReadFn>(io, kSlotRead, &read, 1, &raster, static_cast<void*>(nullptr), 0) != 0;
        CallSlot<CloseFn>(io, kSlotClose);
    }
    if (done) {
        SaveRequest save{};
        save.xResolutionNumerator = save.yResolutionNumerator = 300;
        save.xResolutionDenominator = save.yResolutionDenominator = 1;
        save.quality = 90;
        done = CallSlot<SaveFileFn>(io, kSlotSaveFile, argv[2], &raster, 1, &save) != 0;
    }
    if (done) std::printf("%s: %d x %d, fitted into %d x %d as %s\n", argv[1], header.width, header.height, width, height, argv[2]);
    else std::fprintf(stderr, "%s: cannot be fitted into %s\n", argv[1], argv[2]);

    // Release hands the module handle back on the last reference: destroy, then unload.
    if (CallSlot<ReleaseFn>(io, kSlotRelease)) CallSlot<DestroyFn>(io, kSlotDestroy, uint32_t{1});
    dlclose(module);
    return done ? 0 : 1;
}
