// JPEG files made in the tests with libjpeg itself: lossless re-encodings of a
// picture in other coding modes, CMYK and YCCK pictures, and what libjpeg reads
// back from a file. Inputs are known to be valid; libjpeg's own error exit stays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

namespace codectest {

struct Recoding {
    bool progressive = false;
    bool arithmetic = false;
    unsigned restartInterval = 0;    // MCUs between restart markers; 0 none
    std::vector<jpeg_scan_info> scans;  // a scan script of its own, when not empty
};

// The same coefficients in another coding: decodes to exactly the same pixels.
std::vector<uint8_t> Recode(const std::vector<uint8_t>& jpeg, const Recoding& recoding);

// A progressive script of 3 + 3 x 63 x refinements scans for a 3-component file:
// one DC scan per component, then every AC coefficient on its own, first at
// `refinements - 1` bits less and refined one bit per scan.
std::vector<jpeg_scan_info> ManyScans(int refinements);

// A width x height CMYK picture (4 bytes a pixel, inks as values, 255 = full ink)
// stored as CMYK or YCCK; with `adobe` the file has an Adobe marker and stores
// the inks inverted, as Adobe's writers do.
std::vector<uint8_t> EncodeInks(uint32_t width, uint32_t height, const std::vector<uint8_t>& inks, bool adobe,
                                J_COLOR_SPACE stored);

// A width x height picture (blue, green, red, rows packed) as a baseline YCbCr file.
std::vector<uint8_t> EncodeBgr(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr);
// The samples libjpeg decodes a CMYK or YCCK file to, 4 bytes a pixel, rows packed.
std::vector<uint8_t> DecodeStoredCmyk(const std::vector<uint8_t>& jpeg);

struct JfifHeader {
    bool sawJfif = false;
    int unit = 0;
    int xDensity = 0;
    int yDensity = 0;
    std::array<unsigned, DCTSIZE2> lumaTable{};  // quantisation table 0
};
JfifHeader ReadJfif(const std::vector<uint8_t>& jpeg);

// libjpeg's own decode at 1/denominator through its DCT scaling: blue, green, red,
// top row first, rows packed (3 x width bytes).
struct ScaledPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgr;
    const uint8_t* Bgr(uint32_t x, uint32_t y) const { return bgr.data() + (size_t{y} * width + x) * 3; }
};
ScaledPicture DecodeScaled(const std::vector<uint8_t>& jpeg, unsigned denominator);
// Table 0 that libjpeg's encoder uses at a quality.
std::array<unsigned, DCTSIZE2> LumaTableFor(int quality);

}  // namespace codectest
