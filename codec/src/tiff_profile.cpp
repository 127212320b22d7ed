/*
 * Pairs the ICC profile libtiff holds for the open file with the kind of colour its decoded rows
 * carry, and builds the transform from the two. When either is lacking the result is an empty
 * transform, which TiffRows takes as leaving the rows unconverted.
 */
#include "tiff_profile.h"

#include <array>
#include <optional>

namespace imgcodec {
namespace {

struct PhotometricSource {
    uint16_t photometric;
    IccSource source;
};

// The interpretations whose decoded rows hold the profile's own colours.
constexpr std::array<PhotometricSource, 5> kSources{{
    {PHOTOMETRIC_MINISWHITE, IccSource::Grey},
    {PHOTOMETRIC_MINISBLACK, IccSource::Grey},
    {PHOTOMETRIC_RGB, IccSource::Rgb},
    {PHOTOMETRIC_PALETTE, IccSource::Rgb},
    {PHOTOMETRIC_YCBCR, IccSource::Rgb},
}};

std::optional<IccSource> SourceOf(TIFF* tiff) {
    uint16_t photometric = 0;
    // Unlike ReadLayout, which guesses a missing photometric tag, this gives up, so such a picture
    // keeps its colours as decoded.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
    for (const auto& entry : kSources)
        if (entry.photometric == photometric) return entry.source;
    return std::nullopt;
}

}  // namespace

std::span<const uint8_t> EmbeddedTiffProfile(TIFF* tiff) {
    uint32_t size = 0;
    void* data = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &data) || !data) return {};
    return {static_cast<const uint8_t*>(data), size};
}

IccTransform TiffProfile(TIFF* tiff) {
    const auto profile = EmbeddedTiffProfile(tiff);
    if (profile.empty()) return {};
    const auto source = SourceOf(tiff);
    if (!source) return {};
    return IccTransform(profile, *source);
}

}  // namespace imgcodec
