// TIFF pictures: the first directory, as 24-bit BGR with an alpha plane when the
// file has alpha. The header read takes the same route as the decode, so both
// describe the same picture.
#include <array>

#include "format_table.h"
#include "raster/info_header.h"
#include "tiff_io.h"
#include "tiff_layout.h"
#include "tiff_profile.h"
#include "tiff_routes.h"

namespace imgcodec {
namespace {

// Samples wider than 8 bits are the codec's own, so that they are rounded, and
// so are inks with a profile or alpha; then whatever libtiff's RGBA reader
// reads; then the rest the codec can read.
constexpr std::array<TiffRoute, 3> kRoutes{{
    {OwnSamplesAccept, DecodeSamples},
    {RgbaAccepts, DecodeRgba},
    {SamplesAccept, DecodeSamples},
}};

const TiffRoute* RouteFor(TIFF* tiff, const TiffLayout& layout) {
    for (const auto& route : kRoutes)
        if (route.accepts(tiff, layout)) return &route;
    return nullptr;
}

}  // namespace

bool RecogniseTiff(Input in) {
    if (!in.data || in.size < 4) return false;
    const uint8_t* d = in.data;
    const bool little = d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0;
    const bool big = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
    return little || big;
}

bool DecodeTiff(Input in, DecodeWhat what, DecodedImage& out) {
    const TiffReader reader(in);
    TIFF* tiff = reader.get();
    if (!tiff) return false;
    const auto layout = ReadLayout(tiff, in);
    if (!layout) return false;
    const TiffRoute* route = RouteFor(tiff, *layout);
    if (!route) return false;
    const size_t size = CheckedDibSize(layout->width, layout->height, 24);
    out.info = BITMAPINFO{};
    out.info.bmiHeader = imageio3::InfoHeader(static_cast<int32_t>(layout->width), static_cast<int32_t>(layout->height),
                                              24, static_cast<uint32_t>(size), layout->resolution);
    if (what == DecodeWhat::Header) return true;
    out.bits = PixelBuffer::Allocate(size);
    if (!out.bits || !route->decode(tiff, *layout, out)) return false;
    ConvertTiffToSrgb(tiff, out);
    return true;
}

}  // namespace imgcodec
