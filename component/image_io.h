// ImageIO: the component the host receives from CreateClassOnce.
#pragma once

#include <cstdint>
#include <memory>

#include "component/loader.h"
#include "document/image_document.h"
#include "document/services.h"
#include "imageio3/imageio3.h"
#include "platform.h"

namespace imageio3 {

// The last in-memory decode: a descriptor and the raster it points to.
struct MemoryResult {
    ImageDesc desc{};
    platform::PageBuffer raster;
};

enum ErrorCode : int32_t { kErrorNone = 0, kErrorMode = 1, kErrorDepthMode = 2, kErrorNoDocument = 3 };

struct ImageIO : ComponentBase {
    ImageIO(ModuleHandle module, Services services);
    ~ImageIO();
    ImageIO(const ImageIO&) = delete;
    ImageIO& operator=(const ImageIO&) = delete;

    int32_t Open(const char* path, const OpenRequest* request, int32_t mode, ImageDesc* header);
    int32_t Close();

    std::unique_ptr<ImageDocument> currentDocument;
    ComponentRef resampler;
    int32_t errorCode = kErrorNone;
    std::unique_ptr<CodecImage> memoryCodec;
    std::unique_ptr<MemoryResult> memoryResult;
    Services services;

    static const Slot* Table();
};

inline ImageIO& AsImageIO(ComponentBase* self) { return *static_cast<ImageIO*>(self); }

}  // namespace imageio3
