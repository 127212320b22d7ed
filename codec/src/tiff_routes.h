// The ways a TIFF's pixels reach the 24-bit rows: the codec's own reading of 8-bit
// and narrower samples and of any samples through libtiff's strips and tiles,
// and libtiff's RGBA reader for the layouts only it reads.
#pragma once

#include <memory>

#include <tiffio.h>

#include "decoded_image.h"
#include "tiff_layout.h"
#include "tiff_rows.h"

namespace imgcodec {

// A decode started on a file: what fails before the first row has failed.
class TiffDecode {
public:
    virtual ~TiffDecode() = default;
    // Writes every row of the picture, and its alpha, into `out`.
    virtual bool Produce(const TiffOutput& out) = 0;
};

struct TiffRoute {
    bool (*accepts)(TIFF* tiff, const TiffLayout& layout);
    // The layout and input outlive the decode.
    std::unique_ptr<TiffDecode> (*start)(TIFF* tiff, const TiffLayout& layout, Input in);
};

bool BytesAccept(TIFF* tiff, const TiffLayout& layout);
std::unique_ptr<TiffDecode> StartBytes(TIFF* tiff, const TiffLayout& layout, Input in);

bool RgbaAccepts(TIFF* tiff, const TiffLayout& layout);
std::unique_ptr<TiffDecode> StartRgba(TIFF* tiff, const TiffLayout& layout, Input in);

bool SamplesAccept(TIFF* tiff, const TiffLayout& layout);
// Samples wider than 8 bits, which the RGBA reader truncates, and inks with a
// profile, which it converts without, or with alpha, which it drops.
bool OwnSamplesAccept(TIFF* tiff, const TiffLayout& layout);
std::unique_ptr<TiffDecode> StartSamples(TIFF* tiff, const TiffLayout& layout, Input in);

}  // namespace imgcodec
