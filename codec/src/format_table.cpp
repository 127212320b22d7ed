/*
 * Ties each format to its functions in one constant table and gives the formats built on a Begin
 * function a shared way to decode. DecodeBy entries run through DecodeThrough, while StartBy
 * entries call the same Begin function and hand its row producer to the caller, so both describe a
 * picture alike.
 */
#include "format_table.h"

#include <array>

#include "dib_output.h"
#include "exif_record.h"
#include "jpeg_extras.h"

namespace imgcodec {

// Each row follows the member order of FormatEntry, and a null pointer marks what a format does
// not offer.
std::span<const FormatEntry> Formats() {
    // The strong signatures first; WMF last: its placeable-less form has the
    // weakest. HEIF and AVIF share their decoder.
    static constexpr std::array<FormatEntry, 10> kFormats{{
        {kTypeJpeg, {"jpg", "jpeg", nullptr}, RecogniseJpeg, DecodeJpeg, EncodeJpeg, DecodeJpegReduced, ReadExif,
         DecodeJpegThumbnail, StartJpeg},
        {kTypePng, {"png", nullptr, nullptr}, RecognisePng, DecodePng, nullptr, nullptr, ReadExifOf<FindPngExif>,
         DecodeExifThumbnailOf<FindPngExif>, nullptr},
        {kTypeTiff, {"tif", "tiff", nullptr}, RecogniseTiff, DecodeBy<BeginTiff>, EncodeTiff, nullptr, nullptr,
         nullptr, StartBy<BeginTiff>},
        {kTypeWebp, {"webp", nullptr, nullptr}, RecogniseWebp, DecodeWebp, nullptr, DecodeWebpReduced,
         ReadExifOf<FindWebpExif>, DecodeExifThumbnailOf<FindWebpExif>, nullptr},
        {kTypeHeif, {"heic", "heif", "hif"}, RecogniseHeif, DecodeHeif, nullptr, nullptr, ReadHeifExif,
         DecodeHeifThumbnail, nullptr},
        {kTypeAvif, {"avif", nullptr, nullptr}, RecogniseAvif, DecodeHeif, nullptr, nullptr, ReadHeifExif,
         DecodeHeifThumbnail, nullptr},
        {kTypeBmp, {"bmp", "dib", nullptr}, RecogniseBmp, DecodeBy<BeginBmp>, EncodeBmp, nullptr, nullptr, nullptr,
         StartBy<BeginBmp>},
        {kTypeGif, {"gif", nullptr, nullptr}, RecogniseGif, DecodeBy<BeginGif>, nullptr, nullptr, nullptr, nullptr,
         StartBy<BeginGif>},
        {kTypeIco, {"ico", "cur", nullptr}, RecogniseIco, DecodeBy<BeginIco>, nullptr, nullptr, nullptr, nullptr,
         StartBy<BeginIco>},
        {kTypeWmf, {"wmf", nullptr, nullptr}, RecogniseWmf, DecodeWmf, nullptr, nullptr, nullptr, nullptr, nullptr},
    }};
    // The table is static, so the span stays valid after the return.
    return kFormats;
}

bool DecodeThrough(BeginDecode begin, Input in, DecodeWhat what, DecodedImage& out) {
    // Without a place for rows, `begin` only describes the picture and no pixels are produced.
    if (what == DecodeWhat::Header) return begin(in, out, nullptr);
    std::unique_ptr<RowProducer> rows;
    // The producer is used only after `begin` succeeds, and `out` is described by then, which
    // ProduceWhole builds on.
    return begin(in, out, &rows) && ProduceWhole(*rows, out);
}

}  // namespace imgcodec
