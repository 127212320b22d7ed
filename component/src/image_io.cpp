/*
 * Connects the host's table of plain function slots to the ImageIO object and the layers below it.
 * A slot casts the component pointer back to ImageIO, then forwards to a member or a free
 * function, with exceptions turned into 0 where the work can throw. Open leaves a document in
 * currentDocument_, which Read uses until Close or the next Open drops it. Saving, DIB conversion
 * and memory coding are not handed that document, so they need no Open first.
 */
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

}  // namespace

// The slots the host calls, each on the object it calls them on.
struct ImageIO::Slots {
    // Valid only for a pointer to an ImageIO, since the static cast checks nothing at run time.
    static ImageIO& Of(ComponentBase* self) { return *static_cast<ImageIO*>(self); }

    static int32_t IMAGEIO3_SLOT Open(ComponentBase* self, const char* path, const OpenRequest* request, int32_t mode,
                        ImageDesc* header) {
        return Guarded([&] { return Of(self).Open(path, request, mode, header); });
    }
    static int32_t IMAGEIO3_SLOT Read(ComponentBase* self, const ReadRequest* request, int32_t mode, ImageDesc* raster,
                        void* auxiliary, int32_t) {
        return Guarded([&] {
            ImageIO& io = Of(self);
            // The document pointer is null before a successful Open and after Close, so Read is
            // called even with nothing open.
            return imageio3::Read({io.currentDocument_.get(), io.resampler_, io.errorCode_}, request, mode, raster,
                                  auxiliary);
        });
    }
    // Runs without Guarded, as Close only resets a pointer and returns 1, even with no document
    // open.
    static int32_t IMAGEIO3_SLOT Close(ComponentBase* self) { return Of(self).Close(); }
    static int32_t IMAGEIO3_SLOT NoOp(ComponentBase*, int32_t, int32_t, int32_t) { return 1; }
    static int32_t IMAGEIO3_SLOT SaveFile(ComponentBase* self, const char* path, const ImageDesc* raster, int32_t mode,
                            const SaveRequest* request) {
        return Guarded([&] { return imageio3::SaveFile(Of(self).services_, path, raster, mode, request) ? 1 : 0; });
    }
    static int32_t IMAGEIO3_SLOT DibToRaster(ComponentBase*, DibHandle dib, ImageDesc* raster) {
        return Guarded([&] { return imageio3::DibToRaster(dib, raster); });
    }
    static int32_t IMAGEIO3_SLOT RelayFile(ComponentBase* self, const char* path, const int32_t* size, int32_t value1,
                             int32_t value2, int32_t fill, int32_t) {
        return Guarded([&] { return imageio3::RelayFile(*self, path, size, value1, value2, fill); });
    }
    static int32_t IMAGEIO3_SLOT DibToFile(ComponentBase* self, const char* path, DibHandle dib, int32_t xResolution,
                             int32_t yResolution) {
        return Guarded(
            [&] { return imageio3::DibToFile(Of(self).services_, path, dib, xResolution, yResolution); });
    }
    static int32_t IMAGEIO3_SLOT EncodeToMemory(ComponentBase* self, uint8_t** buffer, int32_t* length, int32_t type,
                                  const ImageDesc* raster, int32_t quality) {
        return Guarded([&] { return Of(self).memoryCoder_.Encode(buffer, length, type, raster, quality); });
    }
    static int32_t IMAGEIO3_SLOT DecodeFromMemory(ComponentBase* self, const uint8_t* data, uint32_t length, uint32_t type,
                                    ImageDesc** result) {
        return Guarded([&] { return Of(self).memoryCoder_.Decode(data, length, type, result); });
    }
};

const Slot* ImageIO::Table() {
    // A slot is known by its position alone, so reordering entries would send host calls to
    // functions with other signatures. Surplus entries fail to compile, but missing ones would
    // leave zeroed slots at the end.
    static const Slot kTable[kImageIOSlotCount] = {
        AsSlot<DestroyFn>(&DeletingDestructor<ImageIO>),
        AsSlot<AddRefFn>(&BaseAddRef),
        AsSlot<ReleaseFn>(&BaseRelease),
        AsSlot<OpenFn>(&Slots::Open),
        AsSlot<ReadFn>(&Slots::Read),
        AsSlot<CloseFn>(&Slots::Close),
        AsSlot<NoOpFn>(&Slots::NoOp),
        AsSlot<SaveFileFn>(&Slots::SaveFile),
        AsSlot<DibToRasterFn>(&Slots::DibToRaster),
        AsSlot<RelayFileFn>(&Slots::RelayFile),
        AsSlot<DibToFileFn>(&Slots::DibToFile),
        AsSlot<EncodeToMemoryFn>(&Slots::EncodeToMemory),
        AsSlot<DecodeFromMemoryFn>(&Slots::DecodeFromMemory),
    };
    return kTable;
}

// The coder is given the member services_, not the parameter, which has been moved from by then.
// This needs services_ declared before memoryCoder_ in the class, because members are initialised
// in declaration order.
ImageIO::ImageIO(ModuleHandle module, Services services)
    : services_(std::move(services)), memoryCoder_(services_) {
    InitComponent(*this, Table(), module);
}

// Teardown order: the document, the kept resampler, then the memory coder.
ImageIO::~ImageIO() {
    Close();
    // Reset by hand because members are destroyed in reverse declaration order, which would take
    // the memory coder before the resampler.
    resampler_.Reset();
}

int32_t ImageIO::Open(const char* path, const OpenRequest* request, int32_t mode, ImageDesc* header) {
    // Closing first means that a failed Open, even one with a wrong mode, leaves no document open
    // rather than the previous one.
    Close();
    if (mode != 1) {
        errorCode_ = kErrorMode;
        return 0;
    }
    // Null arguments and failures in Attach or ReadInfo return 0 without setting errorCode_, so an
    // older code stays there.
    if (!request || !path) return 0;
    auto document = std::make_unique<ImageDocument>(services_);
    if (!document->Attach(path)) return 0;
    // Tested after Attach, so a path that cannot be attached fails without kErrorDepthMode,
    // whatever depth was asked for.
    if (request->depthMode > 1) {
        errorCode_ = kErrorDepthMode;
        return 0;
    }
    const uint16_t tag = request->tagCheck ? request->expectedTag : 0;
    if (!document->ReadInfo(request->depthMode, tag)) return 0;
    // The header is optional and is written only once ReadInfo has succeeded; a failed Open leaves
    // the caller's copy untouched.
    if (header) {
        header->reserved = document->desc().reserved;
        header->width = document->desc().width;
        header->height = document->desc().height;
        header->stride = document->desc().stride;
        header->planes = document->desc().planes;
        header->bitsPerPixel = document->desc().bitsPerPixel;
    }
    // Until this point the document belongs to the local pointer, so each early return above
    // destroys it.
    currentDocument_ = std::move(document);
    return 1;
}

int32_t ImageIO::Close() {
    currentDocument_.reset();
    return 1;
}

}  // namespace imageio3
