// Windows device-independent bitmap records, little-endian, exact layouts.
#pragma once

#include <cstddef>
#include <cstdint>

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    // Positive means the bottom row is stored first, negative the top row.
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    // 0 stands for the full table of the depth, so 256 entries at 8 bits.
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

// The older, shorter header; a reader tells it from the other by the leading size, 12 against 40.
struct BITMAPCOREHEADER {
    uint32_t bcSize;
    uint16_t bcWidth;
    uint16_t bcHeight;
    uint16_t bcPlanes;
    uint16_t bcBitCount;
};

// Blue comes first, the reverse of the usual RGB order.
struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

namespace imageio3 {
// 40 bytes of header plus 256 entries of 4 bytes.
inline constexpr size_t kBitmapInfoSize = 1064;
}  // namespace imageio3

// Header plus room for a full 256-entry colour table (or three bit-field masks).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

// These records mirror stored bytes, so padding or a reordered field would shift what is read; the
// build stops instead.
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biXPelsPerMeter) == 24);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(offsetof(BITMAPCOREHEADER, bcBitCount) == 10);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFO) == imageio3::kBitmapInfoSize);
