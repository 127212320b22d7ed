// TIFF files: 8-bit RGB, LZW with horizontal differencing, the resolution in
// dots per inch.
#include "encoders.h"
#include "resolution.h"
#include "tiff_io.h"

namespace imgcodec {
namespace {

bool WriteTags(TIFF* tiff, const EncodeSource& source) {
    const auto& header = source.header->bmiHeader;
    const uint16_t xDpi = NearestDotsPerInch(header.biXPelsPerMeter);
    const uint16_t yDpi = NearestDotsPerInch(header.biYPelsPerMeter);
    // The order matters: the predictor tag is known to libtiff once LZW is chosen, and the default
    // strip size is worked out from the width, depth and samples set before it. The chain stops at
    // the first tag refused.
    const bool tagged = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, source.width()) &&
                        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, source.height()) &&
                        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
                        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) &&
                        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
                        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
                        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (!tagged) return false;
    // With either axis unknown, the file goes without a resolution and still counts as written.
    if (xDpi == 0 || yDpi == 0) return true;
    // TIFFSetField is variadic and reads these values as double, so the casts are needed.
    return TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(xDpi)) &&
           TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(yDpi)) &&
           TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

}  // namespace

// Writes rows from the top down, matching the orientation tag; on failure before Finish, `out` is
// left as it was.
bool EncodeTiff(const EncodeSource& source, const EncodeSettings&, std::vector<uint8_t>& out) {
    TiffWriter writer;
    TIFF* tiff = writer.get();
    if (!tiff || !WriteTags(tiff, source)) return false;
    std::vector<uint8_t> row(size_t{source.width()} * 3);
    for (uint32_t y = 0; y < source.height(); ++y) {
        const uint8_t* bgr = source.RowFromTop(y);
        // Swaps blue and red: bytes 10, 20, 30 are written as 30, 20, 10.
        for (size_t i = 0; i < row.size(); i += 3) {
            row[i] = bgr[i + 2];
            row[i + 1] = bgr[i + 1];
            row[i + 2] = bgr[i];
        }
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) return false;
    }
    return writer.Finish(out);
}

}  // namespace imgcodec
