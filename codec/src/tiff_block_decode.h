// A decode through libtiff's strips and tiles: each batch of rows read, then
// each of its rows put into the output by the route's own reading of samples.
#pragma once

#include <cstdint>
#include <vector>

#include "tiff_blocks.h"
#include "tiff_routes.h"

namespace imgcodec {

// The samples a decode reads: the first `channels`, then alpha if there is one.
std::vector<uint16_t> SamplesRead(const TiffLayout& layout, uint16_t channels);

class BlockDecode : public TiffDecode {
public:
    BlockDecode(TIFF* tiff, const TiffLayout& layout, Input in, std::vector<uint16_t> samples);
    bool Produce(const TiffOutput& out) final;

protected:
    // Puts row `batchRow` of the batch just read, the picture's stored row `y`.
    virtual void PutRow(const TiffBlocks& blocks, uint32_t batchRow, uint32_t y, TiffRows& out) const = 0;

    const TiffLayout& layout_;
    std::vector<uint16_t> samples_;  // the samples read: the colour ones, then alpha if there is one

private:
    TIFF* tiff_;
    Input in_;
};

}  // namespace imgcodec
