// Layer: component, at the top: ImageIO, the component the host receives from
// CreateClassOnce, and the module's export. The only code that knows every layer.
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

class ImageIO : public ComponentBase {
public:
    ImageIO(ModuleHandle module, Services services);
    ~ImageIO();
    ImageIO(const ImageIO&) = delete;
    ImageIO& operator=(const ImageIO&) = delete;

    int32_t Open(const char* path, const OpenRequest* request, int32_t mode, ImageDesc* header);
    int32_t Close();

    // The code of the last failure Open or Read reported with one; no operation
    // hands it out.
    int32_t errorCode() const { return errorCode_; }

    static const Slot* Table();

private:
    struct Slots;

    std::unique_ptr<ImageDocument> currentDocument_;
    ComponentRef resampler_;
    int32_t errorCode_ = kErrorNone;
    Services services_;
    MemoryCoder memoryCoder_;
};

}  // namespace imageio3
