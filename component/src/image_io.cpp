#include "component/image_io.h"

#include "protocol/component_base.h"
#include "delivery/read.h"
#include "delivery/relay.h"
#include "interchange/dib.h"
#include "interchange/memory_coding.h"
#include "interchange/save_file.h"

namespace imageio3 {
namespace {

// No exception leaves the module: one escaping an operation becomes its 0 result.
template <typename Operation>
int32_t Guarded(Operation operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return 0;
    }
}

int32_t OpenSlot(ComponentBase* self, const char* path, const OpenRequest* request, int32_t mode,
                 ImageDesc* header) {
    return Guarded([&] { return AsImageIO(self).Open(path, request, mode, header); });
}
int32_t ReadSlot(ComponentBase* self, const ReadRequest* request, int32_t mode, ImageDesc* raster,
                 void* auxiliary, int32_t) {
    return Guarded([&] { ImageIO& io = AsImageIO(self);
        return Read({io.currentDocument.get(), io.resampler, io.errorCode}, request, mode, raster, auxiliary); });
}
int32_t CloseSlot(ComponentBase* self) { return AsImageIO(self).Close(); }
int32_t NoOpSlot(ComponentBase*, int32_t, int32_t, int32_t) { return 1; }
int32_t SaveFileSlot(ComponentBase* self, const char* path, const ImageDesc* raster, int32_t mode,
                     const SaveRequest* request) {
    return Guarded([&] { return SaveFile(AsImageIO(self).services, path, raster, mode, request) != 0 ? 1 : 0; });
}
int32_t DibToRasterSlot(ComponentBase*, DibHandle dib, ImageDesc* raster) {
    return Guarded([&] { return DibToRaster(dib, raster); });
}
int32_t RelayFileSlot(ComponentBase* self, const char* path, const int32_t* size, int32_t value1,
                      int32_t value2, int32_t fill, int32_t) {
    return Guarded([&] { return RelayFile(*self, path, size, value1, value2, fill); });
}
int32_t DibToFileSlot(ComponentBase* self, const char* path, DibHandle dib, int32_t xResolution,
                      int32_t yResolution) {
    return Guarded([&] { return DibToFile(AsImageIO(self).services, path, dib, xResolution, yResolution); });
}
int32_t EncodeToMemorySlot(ComponentBase* self, uint8_t** buffer, int32_t* length, int32_t type,
                           const ImageDesc* raster, int32_t quality) {
    return Guarded([&] { return AsImageIO(self).memoryCoder.Encode(buffer, length, type, raster, quality); });
}
int32_t DecodeFromMemorySlot(ComponentBase* self, const uint8_t* data, uint32_t length, uint32_t type,
                             ImageDesc** result) {
    return Guarded([&] { return AsImageIO(self).memoryCoder.Decode(data, length, type, result); });
}

// Compile-time proof that each slot has the type the host calls it with.
constexpr OpenFn* kOpen = &OpenSlot;
constexpr ReadFn* kRead = &ReadSlot;
constexpr CloseFn* kClose = &CloseSlot;
constexpr NoOpFn* kNoOp = &NoOpSlot;
constexpr SaveFileFn* kSaveFile = &SaveFileSlot;
constexpr DibToRasterFn* kDibToRaster = &DibToRasterSlot;
constexpr RelayFileFn* kRelayFile = &RelayFileSlot;
constexpr DibToFileFn* kDibToFile = &DibToFileSlot;
constexpr EncodeToMemoryFn* kEncodeToMemory = &EncodeToMemorySlot;
constexpr DecodeFromMemoryFn* kDecodeFromMemory = &DecodeFromMemorySlot;
constexpr DestroyFn* kDestroy = &DeletingDestructor<ImageIO>;

}  // namespace

const Slot* ImageIO::Table() {
    static const Slot kTable[kImageIOSlotCount] = {
        AsSlot(kDestroy),     AsSlot(&BaseAddRef),      AsSlot(&BaseRelease), AsSlot(kOpen),
        AsSlot(kRead),        AsSlot(kClose),           AsSlot(kNoOp),        AsSlot(kSaveFile),
        AsSlot(kDibToRaster), AsSlot(kRelayFile),       AsSlot(kDibToFile),   AsSlot(kEncodeToMemory),
        AsSlot(kDecodeFromMemory),
    };
    return kTable;
}

ImageIO::ImageIO(ModuleHandle module, Services moduleServices)
    : services(std::move(moduleServices)), memoryCoder(services) {
    InitComponent(*this, Table(), module);
}

// Teardown order: the document, the kept resampler, then the memory coder.
ImageIO::~ImageIO() {
    Close();
    resampler.Reset();
}

int32_t ImageIO::Open(const char* path, const OpenRequest* request, int32_t mode, ImageDesc* header) {
    Close();
    if (mode != 1) {
        errorCode = kErrorMode;
        return 0;
    }
    if (!request || !path) return 0;
    auto document = std::make_unique<ImageDocument>(services);
    if (!document->Attach(path)) return 0;
    if (request->depthMode > 1) {
        errorCode = kErrorDepthMode;
        return 0;
    }
    const uint16_t tag = request->tagCheck ? request->expectedTag : 0;
    if (!document->ReadInfo(request->depthMode, tag)) return 0;
    if (header) {
        header->reserved = document->desc().reserved;
        header->width = document->desc().width;
        header->height = document->desc().height;
        header->stride = document->desc().stride;
        header->planes = document->desc().planes;
        header->bitsPerPixel = document->desc().bitsPerPixel;
    }
    currentDocument = std::move(document);
    return 1;
}

int32_t ImageIO::Close() {
    currentDocument.reset();
    return 1;
}

}  // namespace imageio3
