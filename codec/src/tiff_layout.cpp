#include "tiff_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "resolution.h"

namespace imgcodec {
namespace {

imageio3::PelsPerMetre FileResolution(TIFF* tiff) {
    float x = 0;
    float y = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) return {};
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return {};
    const auto scale = unit == RESUNIT_INCH ? ResolutionUnit::Inch : ResolutionUnit::Centimetre;
    return {NearestPixelsPerMetre(x, scale), NearestPixelsPerMetre(y, scale)};
}

SampleKind KindOf(uint16_t format) {
    struct Format {
        uint16_t format;
        SampleKind kind;
    };
    static constexpr std::array<Format, 4> kFormats{{
        {SAMPLEFORMAT_UINT, SampleKind::Integer},
        {SAMPLEFORMAT_INT, SampleKind::Integer},
        {SAMPLEFORMAT_VOID, SampleKind::Integer},
        {SAMPLEFORMAT_IEEEFP, SampleKind::Float},
    }};
    for (const auto& entry : kFormats)
        if (entry.format == format) return entry.kind;
    return SampleKind::Other;
}

// As libtiff's RGBA reader does: an unlabelled extra sample after RGB is alpha.
void ReadExtraSamples(TIFF* tiff, TiffLayout& layout) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds);
    if (count >= layout.samples) count = 0;
    layout.colourChannels = static_cast<uint16_t>(layout.samples - count);
    if (count == 0 || !kinds) return;
    const bool unlabelled = kinds[0] == EXTRASAMPLE_UNSPECIFIED && layout.photometric == PHOTOMETRIC_RGB &&
                            layout.samples > 3;
    if (kinds[0] != EXTRASAMPLE_ASSOCALPHA && kinds[0] != EXTRASAMPLE_UNASSALPHA && !unlabelled) return;
    layout.alpha = layout.colourChannels;
    layout.premultiplied = kinds[0] != EXTRASAMPLE_UNASSALPHA;
}

void ReadFloatRange(TIFF* tiff, TiffLayout& layout) {
    double lowest = 0;
    double highest = 1;
    TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &lowest);
    TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &highest);
    if (std::isfinite(lowest) && std::isfinite(highest) && highest > lowest) {
        layout.lowest = lowest;
        layout.highest = highest;
    }
}

bool ReadBlocks(TIFF* tiff, TiffLayout& layout) {
    layout.tiled = TIFFIsTiled(tiff) != 0;
    uint32_t rows = 0;
    if (layout.tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &layout.blockWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
        if (layout.blockWidth == 0 || rows == 0) return false;
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        layout.blockWidth = layout.width;
    }
    layout.blockHeight = std::clamp<uint32_t>(rows, 1, layout.height);
    return true;
}

// How many times its size a compressed block can at most decode to; 0 where
// the format sets no useful bound.
double MostExpansion(uint16_t compression) {
    struct Bound {
        uint16_t compression;
        double ratio;
    };
    static constexpr std::array<Bound, 4> kBounds{{
        {COMPRESSION_PACKBITS, 64},        // a two-byte run of 128
        {COMPRESSION_LZW, 4096},           // a 9-bit code for a string under 4096 bytes
        {COMPRESSION_ADOBE_DEFLATE, 1032},
        {COMPRESSION_DEFLATE, 1032},
    }};
    for (const auto& bound : kBounds)
        if (bound.compression == compression) return bound.ratio;
    return 0;
}

// The bytes of the blocks as far as they lie in the file; a block at offset 0 is
// missing, and blocks that share their bytes hold no more than the file.
uint64_t StoredBytes(TIFF* tiff, uint32_t blocks, Input in) {
    uint64_t stored = 0;
    for (uint32_t block = 0; block < blocks; ++block) {
        const uint64_t offset = TIFFGetStrileOffset(tiff, block);
        if (offset != 0 && offset < in.size)
            stored += std::min<uint64_t>(TIFFGetStrileByteCount(tiff, block), in.size - offset);
    }
    return std::min<uint64_t>(stored, in.size);
}

// Some block must have data in the file. Uncompressed samples must fit in the
// file (their byte counts are often wrong, so they are not asked); compressed
// blocks must hold, as far as they lie inside the file, enough to decode to the
// samples, whole tiles for a tiled picture. A file cannot index more blocks
// than it has bytes.
bool HoldsItsSamples(TIFF* tiff, const TiffLayout& layout, Input in) {
    const uint32_t blocks = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (blocks == 0 || blocks > in.size) return false;
    // libtiff's sizes count subsampled chroma as stored.
    const double planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    const double claimed = layout.tiled ? static_cast<double>(TIFFTileSize64(tiff)) * blocks
                                        : static_cast<double>(TIFFVStripSize64(tiff, layout.height)) * planes;
    if (claimed <= 0) return false;
    const uint64_t stored = StoredBytes(tiff, blocks, in);
    if (stored == 0) return false;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_NONE) return claimed <= static_cast<double>(in.size);
    const double ratio = MostExpansion(compression);
    return ratio == 0 || static_cast<double>(stored) * ratio >= claimed;
}

}  // namespace

std::optional<TiffLayout> ReadLayout(TIFF* tiff, Input in) {
    TiffLayout layout;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height))
        return std::nullopt;
    if (CheckedDibSize(layout.width, layout.height, 24) == 0) return std::nullopt;
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    if (layout.bits == 0 || layout.samples == 0) return std::nullopt;
    layout.kind = KindOf(format);
    const bool photometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric) == 1;
    ReadExtraSamples(tiff, layout);
    if (!photometric) layout.photometric = layout.colourChannels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    ReadFloatRange(tiff, layout);
    if (!ReadBlocks(tiff, layout) || !HoldsItsSamples(tiff, layout, in)) return std::nullopt;
    layout.resolution = FileResolution(tiff);
    return layout;
}

}  // namespace imgcodec
