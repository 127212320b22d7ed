#include "format_table.h"

#include <array>

namespace imgcodec {

std::span<const FormatEntry> Formats() {
    // WMF last: its placeable-less form has the weakest signature.
    static constexpr std::array<FormatEntry, 6> kFormats{{
        {Format::Jpeg, kTypeJpeg, {"jpg", "jpeg", nullptr}, RecogniseJpeg, DecodeJpeg, EncodeJpeg,
         DecodeJpegReduced},
        {Format::Tiff, kTypeTiff, {"tif", "tiff", nullptr}, RecogniseTiff, DecodeTiff, EncodeTiff, nullptr},
        {Format::Bmp, kTypeBmp, {"bmp", "dib", nullptr}, RecogniseBmp, DecodeBmp, EncodeBmp, nullptr},
        {Format::Gif, kTypeGif, {"gif", nullptr, nullptr}, RecogniseGif, DecodeGif, nullptr, nullptr},
        {Format::Ico, kTypeIco, {"ico", "cur", nullptr}, RecogniseIco, DecodeIco, nullptr, nullptr},
        {Format::Wmf, kTypeWmf, {"wmf", nullptr, nullptr}, RecogniseWmf, DecodeWmf, nullptr, nullptr},
    }};
    return kFormats;
}

}  // namespace imgcodec
