/*
 * Routes a raster to the DICOM component or the image codec by the path's extension. Both entry
 * points check format and raster before anything else is called. SaveFile takes resolutions as
 * fractions and JPEG settings from a request, while SaveWithResolutions takes whole dots per inch
 * and passes no JPEG settings.
 */
#include "interchange/save_file.h"

#include "interchange/codec_save.h"
#include "interchange/dicom_save.h"
#include "interchange/save_rules.h"

namespace imageio3 {
namespace {

bool DenominatorsValid(const SaveRequest& request) {
    return request.xResolutionDenominator != 0 && request.yResolutionDenominator != 0;
}

int32_t WholeDotsPerInch(uint32_t numerator, uint32_t denominator) {
    // The fraction is truncated: 600/2 gives 300, but 2999/10 gives 299 and so misses the special
    // value stored for 300. The denominator must already be known to be non-zero.
    return static_cast<int32_t>(numerator / denominator);
}

}  // namespace

int32_t SaveFile(const Services& services, const char* path, const ImageDesc* raster, int32_t mode,
                 const SaveRequest* request) {
    // Only the low byte of mode is compared, so 0x101 is accepted like 1.
    if ((mode & 0xFF) != 1) return 0;
    const SaveFormat format = SaveFormatOf(path);
    if (format == SaveFormat::None || !IsSavableRaster(raster)) return 0;
    // DICOM branches off before the request is examined, so it can be saved with a null request.
    if (format == SaveFormat::Dicom) return SaveDicomFile(path, *raster) != 0 ? 1 : 0;

    if (!request || !DenominatorsValid(*request)) return 0;
    const PelsPerMetre resolution{
        StoredPixelsPerMetre(WholeDotsPerInch(request->xResolutionNumerator, request->xResolutionDenominator)),
        StoredPixelsPerMetre(WholeDotsPerInch(request->yResolutionNumerator, request->yResolutionDenominator))};
    // The maker values are borrowed from the request, which must therefore last until the encoding
    // returns.
    const JpegSettings jpeg{request->quality,
                            request->makerExifFlag != 0 ? request->makerExifValues : nullptr};
    const JpegSettings* settings = format == SaveFormat::Jpeg ? &jpeg : nullptr;
    return EncodeWithCodec(services, path, *raster, resolution, settings) != 0 ? 1 : 0;
}

int32_t SaveWithResolutions(const Services& services, const char* path, ImageDesc raster,
                            int32_t xResolution, int32_t yResolution) {
    const SaveFormat format = SaveFormatOf(path);
    if (format == SaveFormat::None || !IsSavableRaster(&raster)) return 0;
    // The component's byte is returned unreduced, so success may be any value from 1 to 255;
    // SaveFile turns it into 1.
    if (format == SaveFormat::Dicom) return SaveDicomFile(path, raster);
    return EncodeWithCodec(services, path, raster,
                           {StoredPixelsPerMetre(xResolution), StoredPixelsPerMetre(yResolution)}, nullptr);
}

}  // namespace imageio3
