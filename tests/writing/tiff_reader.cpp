/*
 * Reads the resolution stored in a TIFF and gives it per metre, one optional value for each axis.
 * A file that cannot be opened yields no Resolution at all.
 */
#include <tiffio.h>

#include <cstdint>
#include <memory>

#include "file_readers.h"

namespace writingtest {
namespace {

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::optional<double> Field(TIFF* tiff, ttag_t tag, uint16_t unit) {
    float value = 0;
    if (!TIFFGetField(tiff, tag, &value)) return std::nullopt;
    // Per centimetre times 100, or per inch over 0.0254, gives per metre: 300 per inch becomes
    // about 11811.
    if (unit == RESUNIT_CENTIMETER) return value * 100.0;
    if (unit == RESUNIT_INCH) return value / 0.0254;
    return std::nullopt;
}

}  // namespace

std::optional<Resolution> TiffResolution(const std::string& path) {
    TIFFSetWarningHandler(nullptr);
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return std::nullopt;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    return Resolution{Field(tiff.get(), TIFFTAG_XRESOLUTION, unit), Field(tiff.get(), TIFFTAG_YRESOLUTION, unit)};
}

}  // namespace writingtest
