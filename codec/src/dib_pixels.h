// The pixel rows of a DIB, decoded into the caller's rows when they are fetched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "decoded_image.h"
#include "dib_header.h"
#include "icc_colour.h"
#include "raster/packed_rows.h"

namespace imgcodec {

// Native keeps indexed pixels and 16-bit pixels with 5-6-5, 5-5-5 or 4-4-4 masks
// as they are; Bgr24 delivers every depth as 24-bit BGR.
enum class DibTarget { Native, Bgr24 };

// An icon's AND mask: 1-bit rows in the order of the colour rows; a set bit
// hides its pixel.
struct DibMask {
    std::span<const uint8_t> bits;
    size_t stride = 0;

    // Calls visit(x, bit) for the first `width` pixels of mask row `row`.
    template <class Visit>
    void ForEachBit(size_t row, size_t width, Visit&& visit) const {
        imageio3::ForEachIndex<1>(bits.data() + row * stride, static_cast<int64_t>(width), visit);
    }
};

// How the rows reach the caller besides their pixels.
struct DibFinish {
    DibTarget target = DibTarget::Native;
    IccTransform profile;           // applied to the 24-bit rows, which it asks for
    std::optional<DibMask> mask;  // the alpha when the pixels carry none of their own
};

// Describes in `out`, whose colour table the caller has filled, the picture that
// the rows or run-length stream starting at the first byte of `pixels` (which
// ends where the input ends) decode to; with `rows`, starts decoding them.
// Uncompressed rows must all lie inside `pixels`; when they lie in `file`, its
// pages are given back behind the rows as they are read. 32-bit pixels become
// 24-bit BGR with an alpha plane when the masks name an alpha channel that is
// neither zero throughout nor opaque throughout.
bool BeginDibPixels(const DibHeader& header, std::span<const uint8_t> pixels, const platform::MappedFile* file,
                    DibFinish finish, DecodedImage& out, std::unique_ptr<RowProducer>* rows);

}  // namespace imgcodec
