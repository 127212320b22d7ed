// BMP files: a file header and the 40-byte header with the pixels per metre.
#include "decoded_image.h"
#include "encoders.h"
#include "raster/image_desc.h"
#include "raster/info_header.h"

namespace imgcodec {

bool EncodeBmp(const EncodeSource& source, const EncodeSettings&, std::vector<uint8_t>& out) {
    const auto& header = source.header->bmiHeader;
    const size_t imageSize = CheckedDibSize(source.width(), source.height(), 24);
    if (imageSize == 0) return false;
    const size_t stride = imageSize / source.height();
    out.assign(imageio3::kBmpHeadersBytes + imageSize, 0);
    const BITMAPINFOHEADER info =
        imageio3::InfoHeader(static_cast<int32_t>(source.width()), static_cast<int32_t>(source.height()), 24,
                             static_cast<uint32_t>(imageSize), {header.biXPelsPerMeter, header.biYPelsPerMeter});
    imageio3::WriteBmpHeaders(out.data(), info);
    // The file's rows run from the bottom up.
    imageio3::CopyRows(source.bits, static_cast<int64_t>(source.stride), out.data() + imageio3::kBmpHeadersBytes,
                       static_cast<int64_t>(stride), int64_t{source.width()} * 3, source.height(),
                       source.topDown ? imageio3::RowOrder::Flip : imageio3::RowOrder::Same);
    return true;
}

}  // namespace imgcodec
