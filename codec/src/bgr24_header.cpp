/*
 * Builds the header of an uncompressed 24-bit picture from its size, byte count and resolution;
 * the height is stored as passed, and clearing the structure first leaves unset fields zero.
 */
#include "bgr24_header.h"

namespace imgcodec {

void DescribeBgr24(BITMAPINFO& info, uint32_t width, uint32_t height, size_t imageSize,
                   Resolution resolution) {
    info = BITMAPINFO{};
    auto& h = info.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = static_cast<int32_t>(width);
    h.biHeight = static_cast<int32_t>(height);
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<uint32_t>(imageSize);
    h.biXPelsPerMeter = resolution.xPelsPerMeter;
    h.biYPelsPerMeter = resolution.yPelsPerMeter;
}

}  // namespace imgcodec
