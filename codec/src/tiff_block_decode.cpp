/*
 * Decodes a TIFF in batches of rows: Produce reads a batch, has the subclass's PutRow place each
 * row, then finishes the batch. Each Read overwrites the last batch, so its rows must be put out
 * first.
 */
#include "tiff_block_decode.h"

#include <algorithm>
#include <utility>

namespace imgcodec {

std::vector<uint16_t> SamplesRead(const TiffLayout& layout, uint16_t channels) {
    std::vector<uint16_t> samples(channels);
    for (uint16_t c = 0; c < channels; ++c) samples[c] = c;
    // A negative index means no alpha.
    if (layout.alpha >= 0) samples.push_back(static_cast<uint16_t>(layout.alpha));
    return samples;
}

BlockDecode::BlockDecode(TIFF* tiff, const TiffLayout& layout, Input in, std::vector<uint16_t> samples)
    : layout_(layout), samples_(std::move(samples)), tiff_(tiff), in_(in) {}

bool BlockDecode::Produce(const TiffOutput& out) {
    auto blocks = TiffBlocks::Open(tiff_, in_, layout_, samples_);
    if (!blocks) return false;
    TiffRows rows(out, layout_.alpha >= 0);
    if (!rows.Open()) return false;
    for (uint32_t first = 0; first < layout_.height; first += blocks->batchRows()) {
        // The last batch may be short: 100 rows in batches of 64 give 64, then 36.
        const uint32_t count = std::min(blocks->batchRows(), layout_.height - first);
        blocks->Read(first, count);
        for (uint32_t row = 0; row < count; ++row) PutRow(*blocks, row, first + row, rows);
        rows.Finish(first, count);
    }
    return true;
}

}  // namespace imgcodec
