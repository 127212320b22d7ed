// The header of a device-independent bitmap as the BMP and ICO readers meet it:
// every known header form, the OS/2 2.x forms included, reduced to what decoding
// needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imageio3/dib_types.h"
#include "raster/dib_header.h"

namespace imgcodec {

enum class DibCoding { Rgb, Rle8, Rle4, BitFields, Jpeg, Png };

struct DibMasks {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    uint32_t alpha = 0;  // 0: the pixels carry no alpha
};

struct DibHeader : imageio3::DibFields {
    DibCoding coding = DibCoding::Rgb;
    DibMasks masks;          // for 16 and 32 bits, defaults filled in
    size_t tableOffset = 0;  // colour table, from the header's first byte
};

// Reads the header at the start of `dib` (bounded by its size); false for a
// header this reader does not know or whose fields contradict each other.
bool ReadDibHeader(std::span<const uint8_t> dib, DibHeader& out);

// Copies up to `available` entries of the colour table (bounded by the depth and
// by 256) into `info`; the entries beyond stay black. The caller has checked that
// `available` entries lie inside `dib`.
void ReadColourTable(std::span<const uint8_t> dib, const DibHeader& header, uint64_t available,
                     BITMAPINFO& info);

}  // namespace imgcodec
