// What the first directory of a TIFF says about its pixels, checked against the
// file before anything is allocated for them.
#pragma once

#include <cstdint>
#include <optional>

#include <tiffio.h>

#include "decoded_image.h"
#include "raster/info_header.h"

namespace imgcodec {

enum class SampleKind { Integer, Float, Other };

struct TiffLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    SampleKind kind = SampleKind::Integer;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;  // guessed from the samples when the tag is missing
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t colourChannels = 1;  // the samples before the extra ones
    int alpha = -1;               // sample index of the alpha channel, or -1
    bool premultiplied = false;
    bool tiled = false;
    uint32_t blockWidth = 0;   // tile width, or the picture's width for strips
    uint32_t blockHeight = 0;  // rows of a tile or strip, at most the height
    // Float samples map lowest..highest to 0..1 (SMinSampleValue, SMaxSampleValue).
    double lowest = 0;
    double highest = 1;
    imageio3::PelsPerMetre resolution;
};

// Null when the directory is unusable, the picture too large for a raster, or
// its strips or tiles hold less data than their compression could expand to
// the samples the picture claims.
std::optional<TiffLayout> ReadLayout(TIFF* tiff, Input in);

}  // namespace imgcodec
