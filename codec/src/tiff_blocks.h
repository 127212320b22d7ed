// A TIFF's samples one batch of rows at a time: a strip, a row of tiles, or for
// strips too large to hold, one row, of each plane that holds a sample the
// decoder reads. A block libtiff cannot decode in full keeps what it decoded;
// the rest of it reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <tiffio.h>

#include "decoded_image.h"
#include "tiff_io.h"
#include "tiff_layout.h"

namespace imgcodec {

class TiffBlocks {
public:
    // Whether the blocks' rows can be laid side by side (tiles whose rows end
    // inside a byte cannot) and the buffers for `samplesRead` samples stay
    // within the bound of one block.
    static bool Readable(TIFF* tiff, const TiffLayout& layout, size_t samplesRead);
    // Buffers for the planes of `samples`; null when they cannot be had. Planes
    // read row by row beside another get readers of their own over `in`.
    static std::optional<TiffBlocks> Open(TIFF* tiff, Input in, const TiffLayout& layout,
                                          std::span<const uint16_t> samples);

    uint32_t batchRows() const { return batchRows_; }
    // Decodes rows first .. first + rows - 1; `first` is a multiple of batchRows().
    void Read(uint32_t first, uint32_t rows);

    // Where sample `sample` of pixel x of batch row `row` lies: in `row`, at
    // sample index first + x * step.
    struct Place {
        const uint8_t* row;
        size_t first;
        size_t step;
    };
    Place Locate(uint16_t sample, uint32_t row) const;

private:
    enum class Mode { Strips, Rows, Tiles };
    static constexpr uint32_t kNoStrip = UINT32_MAX;

    struct Plane {
        uint16_t sample;  // the plane's index (0 for contiguous samples)
        PixelBuffer rows;
        TIFF* tiff;
        std::unique_ptr<TiffReader> reader;  // the plane's own, when it has one
        uint32_t failedStrip = kNoStrip;     // a strip that stopped decoding part way
    };

    void ReadStrip(Plane& plane, uint32_t first, uint32_t rows);
    void ReadRow(Plane& plane, uint32_t row);
    void ReadTiles(Plane& plane, uint32_t first, uint32_t rows);

    Mode mode_ = Mode::Strips;
    bool contiguous_ = true;
    uint16_t samples_ = 1;
    uint32_t width_ = 0;
    uint32_t blockWidth_ = 0;
    uint32_t batchRows_ = 0;
    size_t rowBytes_ = 0;       // of a batch row of one plane
    size_t blockRowBytes_ = 0;  // of one tile's row
    std::vector<Plane> planes_;
    PixelBuffer tile_;
};

}  // namespace imgcodec
