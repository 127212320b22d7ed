/*
 * Checks a host's request, loads the document as its delivery mode needs and hands the raster
 * over. Read takes the mode's row in kModes twice: OptionsFor turns it into load options, and its
 * deliver function then writes the loaded picture to the host. An EXIF-only request leaves before
 * this and loads no raster. Only a missing document and a wrong mode argument set the error code;
 * other failures just return 0.
 */
#include "delivery/read.h"

#include <array>

#include "delivery/deliveries.h"

namespace imageio3 {
namespace {

// UnlessHost24 drops alpha for a 24-bit host, where AsIsCopy copies three bytes per pixel and so
// needs a 24-bit document.
enum class AlphaRule { Never, Always, UnlessHost24 };
using DeliverFn = int32_t (*)(ComponentRef& resampler, const ImageDocument& source, const ImageDesc& host,
                              void* auxiliary);

// How one delivery mode loads the document and hands it over.
struct ModeEntry {
    AlphaRule keepAlpha;
    bool resampled;  // the load is told the host's raster as its fit target
    DeliverFn deliver;
};

int32_t DeliverAsIs(ComponentRef&, const ImageDocument& source, const ImageDesc& host, void*) {
    return AsIsCopy(source.desc(), host);
}
int32_t DeliverFit(ComponentRef& resampler, const ImageDocument& source, const ImageDesc& host, void*) {
    return FitFill(resampler, source.desc(), source.placedSize(), host, FitMode::Fit);
}
int32_t DeliverFill(ComponentRef& resampler, const ImageDocument& source, const ImageDesc& host, void*) {
    return FitFill(resampler, source.desc(), source.placedSize(), host, FitMode::Fill);
}
int32_t DeliverAdapted(ComponentRef&, const ImageDocument& source, const ImageDesc& host, void* auxiliary) {
    return Adapt(source.desc(), host, static_cast<const ImageDesc*>(auxiliary));
}

// Indexed by deliveryMode; the resampling modes pass their own number to the load
// as its thumbnail mode.
constexpr std::array<ModeEntry, kDeliveryModeCount> kModes = {
    ModeEntry{AlphaRule::UnlessHost24, false, DeliverAsIs},
    ModeEntry{AlphaRule::Never, true, DeliverFit},
    ModeEntry{AlphaRule::Never, true, DeliverFill},
    ModeEntry{AlphaRule::Always, false, DeliverAdapted},
    ModeEntry{AlphaRule::Never, true, DeliverFit},
    ModeEntry{AlphaRule::Never, true, DeliverFill},
};

LoadOptions OptionsFor(uint8_t mode, const ImageDesc& host) {
    const ModeEntry& entry = kModes[mode];
    LoadOptions options;
    options.keepAlpha = entry.keepAlpha == AlphaRule::Always ||
                        (entry.keepAlpha == AlphaRule::UnlessHost24 && host.bitsPerPixel != 24);
    // Delivery modes 1, 2, 4 and 5 pass their own number; 0 and 3 pass 0 and no fit target.
    options.thumbnailMode = entry.resampled ? mode : 0;
    options.fitTarget = entry.resampled ? &host : nullptr;
    return options;
}

}  // namespace

int32_t Read(ReadContext context, const ReadRequest* request, int32_t mode, ImageDesc* raster, void* auxiliary) {
    if (!context.document) {
        context.errorCode = kErrorNoDocument;
        return 0;
    }
    if (mode != 1) {
        context.errorCode = kErrorMode;
        return 0;
    }
    if (!request) return 0;
    ImageDocument& document = *context.document;
    // Comes before the delivery mode and raster checks, so neither has to be valid for an
    // EXIF-only request.
    if (request->exifMode == kExifOnly) {
        if (!auxiliary || !document.ReadExif()) return 0;
        return ExifCopyOut(document.exif(), auxiliary);
    }
    // Must precede OptionsFor, which indexes kModes unchecked and dereferences the raster.
    if (request->deliveryMode >= kModes.size() || !raster) return 0;
    if (!document.Load(OptionsFor(request->deliveryMode, *raster))) return 0;
    const DeliverFn deliver = kModes[request->deliveryMode].deliver;
    // A raster without bits still has the document loaded, then counts as success with nothing
    // delivered.
    const int32_t result = raster->bits ? deliver(context.resampler, document, *raster, auxiliary) : 1;
    // The copy's own result is ignored, so a null auxiliary does not turn a finished delivery into
    // a failure.
    if (result && request->exifMode != kExifNone) ExifCopyOut(document.exif(), auxiliary);
    return result;
}

}  // namespace imageio3
