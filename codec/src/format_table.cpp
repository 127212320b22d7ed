#include "format_table.h"

#include <array>

#include "exif_record.h"
#include "jpeg_extras.h"

namespace imgcodec {

std::span<const FormatEntry> Formats() {
    // The strong signatures first; WMF last: its placeable-less form has the
    // weakest. HEIF and AVIF share their decoder.
    static constexpr std::array<FormatEntry, 10> kFormats{{
        {kTypeJpeg, {"jpg", "jpeg", nullptr}, RecogniseJpeg, DecodeJpeg, EncodeJpeg, DecodeJpegReduced, ReadExif,
         DecodeJpegThumbnail, StartJpeg},
        {kTypePng, {"png", nullptr, nullptr}, RecognisePng, DecodePng, nullptr, nullptr, ReadExifOf<FindPngExif>,
         DecodeExifThumbnailOf<FindPngExif>, nullptr},
        {kTypeTiff, {"tif", "tiff", nullptr}, RecogniseTiff, DecodeTiff, EncodeTiff, nullptr, nullptr, nullptr,
         nullptr},
        {kTypeWebp, {"webp", nullptr, nullptr}, RecogniseWebp, DecodeWebp, nullptr, DecodeWebpReduced,
         ReadExifOf<FindWebpExif>, DecodeExifThumbnailOf<FindWebpExif>, nullptr},
        {kTypeHeif, {"heic", "heif", "hif"}, RecogniseHeif, DecodeHeif, nullptr, nullptr, ReadHeifExif,
         DecodeHeifThumbnail, nullptr},
        {kTypeAvif, {"avif", nullptr, nullptr}, RecogniseAvif, DecodeHeif, nullptr, nullptr, ReadHeifExif,
         DecodeHeifThumbnail, nullptr},
        {kTypeBmp, {"bmp", "dib", nullptr}, RecogniseBmp, DecodeBmp, EncodeBmp, nullptr, nullptr, nullptr, nullptr},
        {kTypeGif, {"gif", nullptr, nullptr}, RecogniseGif, DecodeGif, nullptr, nullptr, nullptr, nullptr, nullptr},
        {kTypeIco, {"ico", "cur", nullptr}, RecogniseIco, DecodeIco, nullptr, nullptr, nullptr, nullptr, nullptr},
        {kTypeWmf, {"wmf", nullptr, nullptr}, RecogniseWmf, DecodeWmf, nullptr, nullptr, nullptr, nullptr, nullptr},
    }};
    return kFormats;
}

}  // namespace imgcodec
