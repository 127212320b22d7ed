// imageio3.so as a host loads it, with one ImageIO component, for the benchmarks.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imageio3/imageio3.h"

namespace bench {

// A 24-bit raster in the module's layout, zero pages until written, as a host
// gets them from the system.
struct HostRaster {
    HostRaster(int32_t width, int32_t height) {
        desc.width = width;
        desc.height = height;
        desc.stride = static_cast<int32_t>(imageio3::DocumentStride(width, 3));
        desc.planes = 1;
        desc.bitsPerPixel = 24;
        bytes.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(desc.stride) * static_cast<size_t>(height), 1)));
        desc.bits = bytes.get();
    }
    explicit operator bool() const { return bytes != nullptr; }

    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes;
    imageio3::ImageDesc desc{};
};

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
        imageio3::ImageDesc header{};
        if (!Open(path, header)) return false;
        HostRaster raster(header.width, header.height);
        return raster && Read(raster.desc);
    }
    bool Save(const char* path, const imageio3::ImageDesc& raster, uint8_t quality) const {
        imageio3::SaveRequest request{};
        request.quality = quality;
        request.xResolutionNumerator = request.yResolutionNumerator = 300;  // dots per inch
        request.xResolutionDenominator = request.yResolutionDenominator = 1;
        return io_ && imageio3::CallSlot<imageio3::SaveFileFn>(io_, imageio3::kSlotSaveFile, path, &raster, 1,
                                                               &request);
    }

private:
    void* handle_ = nullptr;
    imageio3::ComponentBase* io_ = nullptr;
};

}  // namespace bench
