// JPGEXIFINFO: the codec's EXIF record, 1220 bytes, little-endian, no pointers.
//
// Text fields are zero-terminated and zero-padded. Rational values are kept as
// numerator/denominator pairs exactly as the file stores them; a denominator of 0
// means the tag was absent. Integer tags that are absent read 0.
//
// The ten maker values are the 16-bit values a host may give the JPEG encoder
// (SetQukaExifFlag). The encoder writes them as one EXIF MakerNote: the 6 bytes
// "QUKA\0\0" followed by ten little-endian 16-bit values (26 bytes in all).
// DecodeExif reads a MakerNote of that form back into makerValues and sets
// makerValuesPresent to 1; any other MakerNote leaves both 0.
//
// DecodeExif reads the first APP1 EXIF block before the first scan of a JPEG
// file; it reports none when there is no such block or nothing in it can be read.
// Text is copied up to its first zero byte and cut to fit its field. Integer
// fields take SHORT, LONG or BYTE tags; the rational fields take the RATIONAL
// tags (SRATIONAL for the exposure bias). thumbnailOffset and thumbnailLength come
// from IFD1's JPEGInterchangeFormat and its length, only when those bytes lie
// inside the block.
#pragma once

#include <cstddef>
#include <cstdint>

struct JPGEXIFINFO {
    char make[64];
    char model[64];
    char software[64];
    char dateTime[20];          // "YYYY:MM:DD HH:MM:SS" (DateTimeOriginal, else DateTime)
    uint16_t orientation;       // 1-8, 0 = absent
    uint16_t flash;
    uint16_t whiteBalance;
    uint16_t meteringMode;
    uint16_t exposureProgram;
    uint16_t isoSpeed;
    uint32_t exposureTimeNum;
    uint32_t exposureTimeDen;
    uint32_t fNumberNum;
    uint32_t fNumberDen;
    uint32_t focalLengthNum;
    uint32_t focalLengthDen;
    int32_t exposureBiasNum;
    int32_t exposureBiasDen;
    uint32_t pixelWidth;        // PixelXDimension
    uint32_t pixelHeight;       // PixelYDimension
    uint32_t xResolutionNum;
    uint32_t xResolutionDen;
    uint32_t yResolutionNum;
    uint32_t yResolutionDen;
    uint16_t resolutionUnit;    // 2 = inch, 3 = centimetre
    uint16_t makerValuesPresent;
    uint32_t thumbnailOffset;   // from the start of the file; 0 = no thumbnail
    uint32_t thumbnailLength;
    uint16_t makerValues[10];
    uint8_t reserved[908];
};

namespace imageio3 {
inline constexpr size_t kExifInfoSize = 1220;
}  // namespace imageio3

static_assert(sizeof(JPGEXIFINFO) == imageio3::kExifInfoSize);
static_assert(offsetof(JPGEXIFINFO, orientation) == 212);
static_assert(offsetof(JPGEXIFINFO, exposureTimeNum) == 224);
static_assert(offsetof(JPGEXIFINFO, resolutionUnit) == 280);
static_assert(offsetof(JPGEXIFINFO, thumbnailOffset) == 284);
static_assert(offsetof(JPGEXIFINFO, makerValues) == 292);
