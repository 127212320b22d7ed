// JPEG pictures through libjpeg-turbo, decoded straight into 24-bit BGR DIB rows.
// Grey pictures come out as 24-bit BGR too, so every JPEG has one layout.
#include <algorithm>
#include <array>
#include <span>

#include "exif_segment.h"
#include "format_table.h"
#include "jpeg_session.h"
#include "raster/info_header.h"
#include "reduction.h"

namespace imgcodec {
namespace {

// Rows handed to libjpeg per call: enough for its widest output group.
constexpr JDIMENSION kRowBatch = 16;

uint8_t Scale255(unsigned a, unsigned b) {
    const unsigned t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// CMYK as libjpeg delivers it (YCCK already turned into CMYK). Files with an
// Adobe marker store the inks inverted, as Adobe's writers do.
void CmykToBgr(const JSAMPLE* from, uint8_t* to, JDIMENSION width, bool adobeInverted) {
    const unsigned flip = adobeInverted ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x, from += 4, to += 3) {
        const unsigned k = from[3] ^ flip;
        to[0] = Scale255(from[2] ^ flip, k);
        to[1] = Scale255(from[1] ^ flip, k);
        to[2] = Scale255(from[0] ^ flip, k);
    }
}

struct ColourPath {
    J_COLOR_SPACE source;
    J_COLOR_SPACE output;
    int outputComponents;
    // Null: libjpeg writes the DIB rows itself.
    void (*convert)(const JSAMPLE* from, uint8_t* to, JDIMENSION width, bool adobeInverted);
};

constexpr std::array<ColourPath, 5> kColourPaths{{
    {JCS_GRAYSCALE, JCS_EXT_BGR, 3, nullptr},
    {JCS_YCbCr, JCS_EXT_BGR, 3, nullptr},
    {JCS_RGB, JCS_EXT_BGR, 3, nullptr},
    {JCS_CMYK, JCS_CMYK, 4, CmykToBgr},
    {JCS_YCCK, JCS_CMYK, 4, CmykToBgr},
}};

const ColourPath* PathFor(J_COLOR_SPACE source) {
    for (const auto& path : kColourPaths)
        if (path.source == source) return &path;
    return nullptr;
}

// JFIF density when it has a unit, else the EXIF resolution, else unknown.
imageio3::PelsPerMetre FileResolution(const jpeg_decompress_struct& info, Input in) {
    if (info.saw_JFIF_marker && (info.density_unit == 1 || info.density_unit == 2)) {
        const auto unit = info.density_unit == 1 ? ResolutionUnit::Inch : ResolutionUnit::Centimetre;
        return {NearestPixelsPerMetre(info.X_density, unit), NearestPixelsPerMetre(info.Y_density, unit)};
    }
    if (const auto segment = FindExifSegment(in))
        if (const auto exif = FindExifResolution(*segment))
            return {NearestPixelsPerMetre(exif->x, exif->unit), NearestPixelsPerMetre(exif->y, exif->unit)};
    return {};
}

bool ReadDirect(JpegDecompressor& jpeg, uint8_t* bits, size_t stride) {
    auto& info = jpeg.info();
    std::array<JSAMPROW, kRowBatch> rows{};
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(kRowBatch, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = bits + (first + i) * stride;
        JDIMENSION read = 0;
        if (!jpeg.ReadRows(rows.data(), count, read) || read == 0) return false;
    }
    return true;
}

bool ReadConverted(JpegDecompressor& jpeg, const ColourPath& path, uint8_t* bits, size_t stride) {
    auto& info = jpeg.info();
    const size_t scratchStride = size_t{info.output_width} * static_cast<size_t>(path.outputComponents);
    const PixelBuffer scratch = PixelBuffer::Allocate(scratchStride * kRowBatch);
    if (!scratch) return false;
    std::array<JSAMPROW, kRowBatch> rows{};
    for (JDIMENSION i = 0; i < kRowBatch; ++i) rows[i] = scratch.data() + i * scratchStride;
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(kRowBatch, info.output_height - first);
        JDIMENSION read = 0;
        if (!jpeg.ReadRows(rows.data(), count, read) || read == 0) return false;
        for (JDIMENSION i = 0; i < read; ++i)
            path.convert(rows[i], bits + (first + i) * stride, info.output_width, inverted);
    }
    return true;
}

// Fewer pixels over the same print size.
imageio3::PelsPerMetre Reduced(imageio3::PelsPerMetre resolution, unsigned reduction) {
    return {ReducedPelsPerMeter(resolution.x, reduction), ReducedPelsPerMeter(resolution.y, reduction)};
}

// The whole picture, or with `atLeast` the smallest picture a reduction gives
// that still reaches it. A picture too large for the descriptor is refused by its
// full size, as the header read refuses it.
bool DecodeAt(Input in, DecodeWhat what, const MinimumSize* atLeast, DecodedImage& out) {
    JpegDecompressor jpeg;
    if (!jpeg.Open(in.data, in.size) || !jpeg.ReadHeader()) return false;
    auto& info = jpeg.info();
    const ColourPath* path = PathFor(info.jpeg_color_space);
    if (!path || CheckedDibSize(info.image_width, info.image_height, 24) == 0) return false;
    const unsigned reduction = atLeast ? ReductionFor(info.image_width, info.image_height, *atLeast) : 1;
    const JDIMENSION width = ReducedSide(info.image_width, reduction);
    const JDIMENSION height = ReducedSide(info.image_height, reduction);
    const size_t size = CheckedDibSize(width, height, 24);
    out.info = BITMAPINFO{};
    out.info.bmiHeader = imageio3::InfoHeader(static_cast<int32_t>(width), static_cast<int32_t>(height), 24,
                                              static_cast<uint32_t>(size),
                                              Reduced(FileResolution(info, in), reduction));
    if (what == DecodeWhat::Header) return true;

    info.scale_num = 1;
    info.scale_denom = reduction;
    info.out_color_space = path->output;
    out.bits = PixelBuffer::Allocate(size);
    if (!out.bits || !jpeg.Start()) return false;
    if (info.output_width != width || info.output_height != height ||
        info.output_components != path->outputComponents)
        return false;
    const auto stride = static_cast<size_t>(DibStride(width, 24));
    return path->convert ? ReadConverted(jpeg, *path, out.bits.data(), stride)
                         : ReadDirect(jpeg, out.bits.data(), stride);
}

}  // namespace

bool RecogniseJpeg(Input in) {
    return in.data && in.size >= 3 && in.data[0] == 0xFF && in.data[1] == 0xD8 && in.data[2] == 0xFF;
}

bool DecodeJpeg(Input in, DecodeWhat what, DecodedImage& out) { return DecodeAt(in, what, nullptr, out); }

bool DecodeJpegReduced(Input in, MinimumSize atLeast, DecodedImage& out) {
    return DecodeAt(in, DecodeWhat::Image, &atLeast, out);
}

}  // namespace imgcodec
