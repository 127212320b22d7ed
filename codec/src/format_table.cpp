#include "format_table.h"

#include <array>

namespace imgcodec {

std::span<const FormatEntry> Formats() {
    // WMF last: its placeable-less form has the weakest signature.
    static constexpr std::array<FormatEntry, 6> kFormats{{
        {kTypeJpeg, {"jpg", "jpeg", nullptr}, RecogniseJpeg, DecodeJpeg, EncodeJpeg, DecodeJpegReduced},
        {kTypeTiff, {"tif", "tiff", nullptr}, RecogniseTiff, DecodeTiff, EncodeTiff, nullptr},
        {kTypeBmp, {"bmp", "dib", nullptr}, RecogniseBmp, DecodeBmp, EncodeBmp, nullptr},
        {kTypeGif, {"gif", nullptr, nullptr}, RecogniseGif, DecodeGif, nullptr, nullptr},
        {kTypeIco, {"ico", "cur", nullptr}, RecogniseIco, DecodeIco, nullptr, nullptr},
        {kTypeWmf, {"wmf", nullptr, nullptr}, RecogniseWmf, DecodeWmf, nullptr, nullptr},
    }};
    return kFormats;
}

}  // namespace imgcodec
