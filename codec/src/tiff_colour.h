// The colour of a TIFF's pixels from their colour samples, by photometric
// interpretation, as red, green and blue from 0 to 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <tiffio.h>

#include "icc_colour.h"
#include "tiff_layout.h"
#include "tiff_sample_reader.h"

namespace imgcodec {

struct ColourModel {
    uint16_t channels = 1;  // colour samples per pixel
    // `samples` holds `channels` samples per pixel as SampleRead gives them.
    void (*convert)(const ColourModel& model, const double* samples, size_t count, double* rgb) = nullptr;
    SampleScale scale;
    // Associated alpha scales the stored samples (inks) rather than the colour they make.
    bool alphaOnSamples = false;
    int bits = 8;
    // Palette: three tables of 2^bits entries, and the shift that takes an entry to 8 bits.
    const uint16_t* map[3] = {};
    uint32_t mapSize = 0;
    int mapShift = 8;
    // YCbCr: ReferenceBlackWhite as black and white codes per channel, and the luma weights.
    double black[3] = {};
    double span[3] = {1, 1, 1};
    double chroma = 0.5;  // the chroma coding range as a share of the sample range
    double luma[3] = {};
    // CIE L*a*b*: how a and b are stored, and the matrix from the file's XYZ to linear sRGB.
    bool offsetChroma = false;
    double toRgb[3][3] = {};
    // CMYK: an embedded profile that suits the inks, and its way to sRGB once made.
    std::span<const uint8_t> inkProfile;
    IccTransform profile;
};

// Null for an interpretation, sample kind or depth this codec does not read.
std::optional<ColourModel> ColourModelFor(TIFF* tiff, const TiffLayout& layout);

// Makes the ink profile's transform, which ColourModelFor leaves to the decode:
// the routes ask for models too, and a transform is costly to make. Without one
// (LittleCMS cannot make it) the inks convert as they do without a profile.
void MakeProfileTransform(ColourModel& model);

}  // namespace imgcodec
