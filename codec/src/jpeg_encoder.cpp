// JPEG files with the JFIF density and an EXIF block holding the resolution and
// the maker values.
#include <algorithm>
#include <array>

#include "encoders.h"
#include "exif_writer.h"
#include "jpeg_session.h"
#include "resolution.h"

namespace imgcodec {
namespace {

constexpr JDIMENSION kRowBatch = 16;

bool WriteRows(JpegCompressor& jpeg, const EncodeSource& source) {
    std::array<JSAMPROW, kRowBatch> rows{};
    for (uint32_t first = 0; first < source.height(); first += kRowBatch) {
        const JDIMENSION count = std::min(kRowBatch, source.height() - first);
        // libjpeg only reads the rows it is given.
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = const_cast<JSAMPLE*>(source.RowFromTop(first + i));
        if (!jpeg.WriteRows(rows.data(), count)) return false;
    }
    return true;
}

}  // namespace

bool EncodeJpeg(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out) {
    const auto& header = source.header->bmiHeader;
    uint16_t xDpi = NearestDotsPerInch(header.biXPelsPerMeter);
    uint16_t yDpi = NearestDotsPerInch(header.biYPelsPerMeter);
    if (xDpi == 0 || yDpi == 0) xDpi = yDpi = 0;  // unknown: JFIF aspect ratio 1:1, no EXIF resolution

    std::vector<uint8_t> exif;
    if (!BuildExifPayload({xDpi, yDpi, settings.makerValues}, exif)) return false;

    JpegEncodeParameters parameters;
    parameters.width = source.width();
    parameters.height = source.height();
    parameters.quality = settings.quality;
    parameters.densityUnit = xDpi ? 1 : 0;
    parameters.xDensity = xDpi ? xDpi : 1;
    parameters.yDensity = yDpi ? yDpi : 1;

    JpegCompressor jpeg;
    if (!jpeg.Start(parameters)) return false;
    if (!exif.empty() && !jpeg.WriteMarker(JPEG_APP0 + 1, exif)) return false;
    if (!WriteRows(jpeg, source) || !jpeg.Finish()) return false;
    out.assign(jpeg.output().begin(), jpeg.output().end());
    return true;
}

}  // namespace imgcodec
