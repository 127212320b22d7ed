// TIFF files written in the tests by libtiff itself, in any layout libtiff
// writes: each sample's stored value comes from a function of its position.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <tiffio.h>

namespace codectest {

struct TiffFile {
    uint32_t width = 20;
    uint32_t height = 7;
    uint16_t bits = 8;
    uint16_t samples = 1;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t extra = 0;  // with samples beyond the colour ones: the kind of the last one (EXTRASAMPLE_*)
    uint32_t tile = 0;   // width and length of square tiles; 0 for strips
    uint32_t rowsPerStrip = 3;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
    bool bigEndian = false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    void (*moreTags)(TIFF* tiff) = nullptr;  // colour map, sample range, ...
    std::vector<uint8_t> profile;            // embedded ICC profile, when not empty
    // Stored value of sample `s` of pixel (x, y): integers by their bit
    // pattern, floats as the value stored (16 and 24 bits only in steps of 1/64
    // and the infinities and NaN).
    std::function<uint64_t(const TiffFile& file, uint32_t x, uint32_t y, uint16_t s)> integer;
    std::function<double(const TiffFile& file, uint32_t x, uint32_t y, uint16_t s)> real;
};

// A TIFF opened for writing by libtiff (mode "w", "wl" or "wb") with its size
// and sample layout set.
TIFF* CreateTiff(const std::filesystem::path& path, uint32_t width, uint32_t height, uint16_t bits,
                 uint16_t samples, uint16_t photometric, const char* mode = "w");

// False when libtiff refuses the layout.
bool WriteTiff(const std::filesystem::path& path, const TiffFile& file);

}  // namespace codectest
