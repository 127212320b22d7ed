// ImageIO: the component the host receives from CreateClassOnce.
#pragma once

#include <cstdint>
#include <memory>

#include "protocol/loader.h"
#include "document/image_document.h"
#include "document/services.h"
#include "interchange/memory_coding.h"
#include "imageio3/imageio3.h"
#include "platform/platform.h"

namespace imageio3 {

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
    Services services;
    MemoryCoder memoryCoder;

    static const Slot* Table();
};

inline ImageIO& AsImageIO(ComponentBase* self) { return *static_cast<ImageIO*>(self); }

}  // namespace imageio3
