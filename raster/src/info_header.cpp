/*
 * Fills the info header for uncompressed rows and serialises it behind a BMP file header. The
 * writer works through one cursor that each put moves on, so the order of the calls is the file
 * layout.
 */
#include "raster/info_header.h"

namespace imageio3 {
namespace {

// Takes the cursor by reference and stores single bytes, so neither alignment nor the host's byte
// order matters.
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

BITMAPINFOHEADER InfoHeader(int32_t width, int32_t height, uint16_t bitCount, uint32_t imageSize,
                            PelsPerMetre resolution) {
    // Zeroing leaves both colour counts at 0.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = imageSize;
    header.biXPelsPerMeter = resolution.x;
    header.biYPelsPerMeter = resolution.y;
    return header;
}

void WriteBmpHeaders(uint8_t* file, const BITMAPINFOHEADER& info) {
    uint8_t* at = file;
    Put16(at, 0x4D42);  // "BM"
    // Sixteen bytes of rows give a file size of 54 + 16 = 70.
    Put32(at, static_cast<uint32_t>(kBmpHeadersBytes + info.biSizeImage));
    // Covers the two reserved 16-bit fields in one write.
    Put32(at, 0);
    Put32(at, static_cast<uint32_t>(kBmpHeadersBytes));
    Put32(at, info.biSize);
    Put32(at, static_cast<uint32_t>(info.biWidth));
    Put32(at, static_cast<uint32_t>(info.biHeight));
    Put16(at, info.biPlanes);
    Put16(at, info.biBitCount);
    Put32(at, info.biCompression);
    Put32(at, info.biSizeImage);
    Put32(at, static_cast<uint32_t>(info.biXPelsPerMeter));
    Put32(at, static_cast<uint32_t>(info.biYPelsPerMeter));
    Put32(at, info.biClrUsed);
    Put32(at, info.biClrImportant);
}

}  // namespace imageio3
