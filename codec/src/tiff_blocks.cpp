#include "tiff_blocks.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace imgcodec {
namespace {

// Strips up to this size are read whole; larger ones, a single strip holding
// the whole picture above all, row by row.
constexpr uint64_t kLargestWholeStrip = 256 * 1024;

uint64_t SamplesInPlane(const TiffLayout& layout) {
    return layout.planar == PLANARCONFIG_CONTIG ? layout.samples : 1;
}

// Bytes of a row of one plane: whole tiles side by side, or the strip's row.
uint64_t BatchRowBytes(TIFF* tiff, const TiffLayout& layout) {
    if (!layout.tiled) return TIFFScanlineSize64(tiff);
    const uint64_t across = (uint64_t{layout.width} + layout.blockWidth - 1) / layout.blockWidth;
    return across * TIFFTileRowSize64(tiff);
}

// The compressions whose libtiff decoders hand out a strip row by row as they
// would whole: streams whose codes run on across rows, and which stop at a
// fault. PackBits runs may cross rows, which a row-sized read drops, and the
// fax codings resume after a bad row.
bool DecodesByRows(TIFF* tiff) {
    static constexpr std::array<uint16_t, 7> kByRows{
        COMPRESSION_NONE, COMPRESSION_LZW,  COMPRESSION_ADOBE_DEFLATE, COMPRESSION_DEFLATE,
        COMPRESSION_JPEG, COMPRESSION_ZSTD, COMPRESSION_LZMA,
    };
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    return std::find(kByRows.begin(), kByRows.end(), compression) != kByRows.end();
}

}  // namespace

bool TiffBlocks::Readable(TIFF* tiff, const TiffLayout& layout, size_t samplesRead) {
    if (layout.planar != PLANARCONFIG_CONTIG && layout.planar != PLANARCONFIG_SEPARATE) return false;
    const uint64_t rowBits = uint64_t{layout.blockWidth} * SamplesInPlane(layout) * layout.bits;
    if (layout.tiled && (rowBits % 8 != 0 || TIFFTileRowSize64(tiff) != rowBits / 8)) return false;
    const uint64_t rowBytes = BatchRowBytes(tiff, layout);
    const uint64_t least = (uint64_t{layout.width} * SamplesInPlane(layout) * layout.bits + 7) / 8;
    if (rowBytes < least) return false;
    // The batches of every plane read and one tile, all within one block's bound.
    const uint64_t tileBytes = layout.tiled ? TIFFTileSize64(tiff) : 0;
    const uint64_t planes = layout.planar == PLANARCONFIG_CONTIG ? 1 : samplesRead;
    const auto limit = static_cast<uint64_t>(kMaxSingleAllocation);
    return tileBytes <= limit && rowBytes <= (limit - tileBytes) / planes / layout.blockHeight;
}

std::optional<TiffBlocks> TiffBlocks::Open(TIFF* tiff, Input in, const TiffLayout& layout,
                                           std::span<const uint16_t> samples) {
    if (!Readable(tiff, layout, samples.size())) return std::nullopt;
    TiffBlocks blocks;
    blocks.contiguous_ = layout.planar == PLANARCONFIG_CONTIG;
    blocks.samples_ = layout.samples;
    blocks.width_ = layout.width;
    blocks.blockWidth_ = layout.blockWidth;
    blocks.rowBytes_ = static_cast<size_t>(BatchRowBytes(tiff, layout));
    const bool large = uint64_t{blocks.rowBytes_} * layout.blockHeight > kLargestWholeStrip;
    blocks.mode_ = layout.tiled ? Mode::Tiles : large && DecodesByRows(tiff) ? Mode::Rows : Mode::Strips;
    blocks.batchRows_ = blocks.mode_ == Mode::Rows ? 1 : layout.blockHeight;
    std::vector<uint16_t> planes;
    if (blocks.contiguous_)
        planes.push_back(0);
    else
        planes.assign(samples.begin(), samples.end());
    for (const uint16_t plane : planes) {
        PixelBuffer rows = PixelBuffer::Allocate(blocks.rowBytes_ * blocks.batchRows_);
        if (!rows) return std::nullopt;
        // libtiff decodes one strip at a time per handle: planes read by rows
        // side by side each keep their own.
        std::unique_ptr<TiffReader> reader;
        if (blocks.mode_ == Mode::Rows && !blocks.planes_.empty()) {
            reader = std::make_unique<TiffReader>(in);
            if (!reader->get()) return std::nullopt;
        }
        TIFF* handle = reader ? reader->get() : tiff;
        blocks.planes_.push_back({plane, std::move(rows), handle, std::move(reader)});
    }
    if (layout.tiled) {
        blocks.blockRowBytes_ = static_cast<size_t>(TIFFTileRowSize64(tiff));
        blocks.tile_ = PixelBuffer::Allocate(static_cast<size_t>(TIFFTileSize64(tiff)));
        if (!blocks.tile_) return std::nullopt;
    }
    return blocks;
}

void TiffBlocks::Read(uint32_t first, uint32_t rows) {
    for (auto& plane : planes_) {
        std::memset(plane.rows.data(), 0, plane.rows.size());
        if (mode_ == Mode::Tiles)
            ReadTiles(plane, first, rows);
        else if (mode_ == Mode::Rows)
            ReadRow(plane, first);
        else
            ReadStrip(plane, first, rows);
    }
}

void TiffBlocks::ReadStrip(Plane& plane, uint32_t first, uint32_t rows) {
    const uint32_t strip = TIFFComputeStrip(plane.tiff, first, plane.sample);
    TIFFReadEncodedStrip(plane.tiff, strip, plane.rows.data(), static_cast<tmsize_t>(rowBytes_ * rows));
}

// A strip read whole keeps what decoded before a fault and zeros after it: so
// do its rows here.
void TiffBlocks::ReadRow(Plane& plane, uint32_t row) {
    const uint32_t strip = TIFFComputeStrip(plane.tiff, row, plane.sample);
    if (strip == plane.failedStrip) return;
    if (TIFFReadScanline(plane.tiff, plane.rows.data(), row, plane.sample) < 0) plane.failedStrip = strip;
}

void TiffBlocks::ReadTiles(Plane& plane, uint32_t first, uint32_t rows) {
    const size_t tileBytes = tile_.size();
    for (uint32_t x = 0, column = 0; x < width_; x += blockWidth_, ++column) {
        std::memset(tile_.data(), 0, tileBytes);
        const uint32_t tile = TIFFComputeTile(plane.tiff, x, first, 0, plane.sample);
        TIFFReadEncodedTile(plane.tiff, tile, tile_.data(), static_cast<tmsize_t>(tileBytes));
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(plane.rows.data() + row * rowBytes_ + column * blockRowBytes_, tile_.data() + row * blockRowBytes_,
                        blockRowBytes_);
    }
}

TiffBlocks::Place TiffBlocks::Locate(uint16_t sample, uint32_t row) const {
    if (contiguous_) return {planes_.front().rows.data() + row * rowBytes_, sample, samples_};
    const auto plane = std::find_if(planes_.begin(), planes_.end(), [&](const Plane& p) { return p.sample == sample; });
    return {plane->rows.data() + row * rowBytes_, 0, 1};
}

}  // namespace imgcodec
