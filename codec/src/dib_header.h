// The header of a device-independent bitmap as the BMP and ICO readers meet it:
// every header size from the 12-byte core header to the 124-byte V5 header,
// including the OS/2 2.x forms, reduced to what decoding needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imageio3/dib_types.h"

namespace imgcodec {

enum class DibCoding { Rgb, Rle8, Rle4, BitFields, Jpeg, Png };

struct DibMasks {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;  // 0: the pixels carry no alpha
};

struct DibHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // always positive
    bool topDown = false;
    uint16_t bitCount = 0;
    DibCoding coding = DibCoding::Rgb;
    DibMasks masks;                 // for 16 and 32 bits, defaults filled in
    uint32_t imageSize = 0;         // biSizeImage as stored
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint64_t declaredColours = 0;   // colour-table entries the header claims
    size_t tableOffset = 0;         // colour table, from the header's first byte
    size_t entrySize = 4;           // 3 for core headers
};

// Reads the header at the start of `dib` (bounded by its size); false for a
// header this reader does not know or whose fields contradict each other.
bool ReadDibHeader(std::span<const uint8_t> dib, DibHeader& out);

// Bytes of the colour table the header claims, after the header and its masks.
inline uint64_t DeclaredTableBytes(const DibHeader& header) { return header.declaredColours * header.entrySize; }

// Copies up to `available` entries of the colour table (bounded by the depth and
// by 256) into `info`; the entries beyond stay black. The caller has checked that
// `available` entries lie inside `dib`.
void ReadColourTable(std::span<const uint8_t> dib, const DibHeader& header, uint64_t available,
                     BITMAPINFO& info);

}  // namespace imgcodec
