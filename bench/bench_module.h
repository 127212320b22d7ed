// imageio3.so as a host loads it, with one ImageIO component, for the benchmarks.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <vector>

#include "imageio3/imageio3.h"

namespace bench {

// The module with its ImageIO component, disposed of by the family protocol.
class Module {
public:
    Module() {
        handle_ = dlopen(IMAGEIO3_BENCH_LIB_DIR "/imageio3.so", RTLD_NOW | RTLD_LOCAL);
        auto* create = handle_ ? reinterpret_cast<imageio3::CreateClassOnceFn*>(
                                     dlsym(handle_, imageio3::kCreateClassOnceName))
                               : nullptr;
        io_ = create ? create(handle_) : nullptr;
    }
    ~Module() {
        using namespace imageio3;
        if (io_ && CallSlot<ReleaseFn>(io_, kSlotRelease)) CallSlot<DestroyFn>(io_, kSlotDestroy, uint32_t{1});
        if (handle_) dlclose(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool Open(const char* path, imageio3::ImageDesc& header) const {
        imageio3::OpenRequest request{};
        request.size = sizeof request;
        return io_ && imageio3::CallSlot<imageio3::OpenFn>(io_, imageio3::kSlotOpen, path, &request, 1, &header);
    }
    bool Read(imageio3::ImageDesc& raster) const {
        imageio3::ReadRequest request{};
        request.size = sizeof request;
        return imageio3::CallSlot<imageio3::ReadFn>(io_, imageio3::kSlotRead, &request, 1, &raster, nullptr, 0);
    }
    // Open, a raster allocated from the header, and a mode-0 Read, as a host does.
    bool OpenAndRead(const char* path) const {
        imageio3::ImageDesc raster{};
        if (!Open(path, raster)) return false;
        std::vector<uint8_t> pixels(static_cast<size_t>(raster.stride) * static_cast<size_t>(raster.height));
        raster.bits = pixels.data();
        return Read(raster);
    }

private:
    void* handle_ = nullptr;
    imageio3::ComponentBase* io_ = nullptr;
};

}  // namespace bench
