#pragma once

#include <cstdint>
#include <memory>

#include "document/services.h"
#include "imageio3/imageio3.h"
#include "platform/platform.h"

namespace imageio3 {

// The last in-memory decode: a descriptor and the raster it points to.
struct MemoryResult {
    ImageDesc desc{};
    platform::PageBuffer raster;
};

// The component's in-memory codec, made at its first use, and its last decode,
// which stays valid until the next successful decode.
class MemoryCoder {
public:
    explicit MemoryCoder(Services services);
    ~MemoryCoder();
    MemoryCoder(const MemoryCoder&) = delete;
    MemoryCoder& operator=(const MemoryCoder&) = delete;

    int32_t Encode(uint8_t** buffer, int32_t* length, int32_t type, const ImageDesc* raster, int32_t quality);
    int32_t Decode(const uint8_t* data, uint32_t length, uint32_t type, ImageDesc** result);

private:
    CodecImage* Codec();

    Services services_;
    std::unique_ptr<MemoryResult> result_;
    std::unique_ptr<CodecImage> codec_;
};

}  // namespace imageio3
