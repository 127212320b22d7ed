// BMP files: a file header and the 40-byte header with the pixels per metre.
#include <algorithm>
#include <cstring>

#include "decoded_image.h"
#include "encoders.h"

namespace imgcodec {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kPixelOffset = kFileHeaderSize + sizeof(BITMAPINFOHEADER);

void Put16(uint8_t*& at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at += 2;
}

void Put32(uint8_t*& at, uint32_t value) {
    Put16(at, static_cast<uint16_t>(value));
    Put16(at, static_cast<uint16_t>(value >> 16));
}

}  // namespace

bool EncodeBmp(const EncodeSource& source, const EncodeSettings&, std::vector<uint8_t>& out) {
    const auto& header = source.header->bmiHeader;
    const size_t imageSize = CheckedDibSize(source.width(), source.height(), 24);
    if (imageSize == 0) return false;
    const size_t stride = imageSize / source.height();
    out.assign(kPixelOffset + imageSize, 0);

    uint8_t* at = out.data();
    Put16(at, 0x4D42);  // "BM"
    Put32(at, static_cast<uint32_t>(out.size()));
    Put32(at, 0);
    Put32(at, static_cast<uint32_t>(kPixelOffset));
    Put32(at, sizeof(BITMAPINFOHEADER));
    Put32(at, source.width());
    Put32(at, source.height());
    Put16(at, 1);
    Put16(at, 24);
    Put32(at, BI_RGB);
    Put32(at, static_cast<uint32_t>(imageSize));
    Put32(at, static_cast<uint32_t>(header.biXPelsPerMeter));
    Put32(at, static_cast<uint32_t>(header.biYPelsPerMeter));
    Put32(at, 0);
    Put32(at, 0);

    const size_t rowBytes = size_t{source.width()} * 3;
    const uint32_t height = source.height();
    for (uint32_t row = 0; row < height; ++row)  // the file's rows run from the bottom up
        std::memcpy(out.data() + kPixelOffset + row * stride, source.RowFromTop(height - 1 - row), rowBytes);
    return true;
}

}  // namespace imgcodec
