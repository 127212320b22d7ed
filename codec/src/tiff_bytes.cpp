// The codec's own reading of the 8-bit and narrower layouts that libtiff's RGBA
// reader reads, through strips and tiles (a strip too large to hold, row by
// row) instead of that reader's 4-byte pixels: 8-bit RGB with or without alpha,
// contiguous or planar, and grey levels and palettes of 1, 2, 4 and 8 bits. The
// pixels are those the RGBA reader gives: its grey levels, its reading of
// colour maps, its premultiplied samples divided out as the RGBA route does.
#include <algorithm>
#include <array>
#include <vector>

#include "dib_output.h"
#include "tiff_block_decode.h"

namespace imgcodec {
namespace {

constexpr size_t kChunk = 1024;

// RGB samples, or one sample through a table of colours (grey levels, a palette).
enum class ByteLayout { Rgb, Table };

// The first extra sample as the RGBA reader takes it: alpha when it says so, or
// unlabelled beside more than three samples.
bool RgbaSeesAlpha(TIFF* tiff, const TiffLayout& layout) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds);
    if (count == 0 || !kinds) return false;
    return kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA ||
           (kinds[0] == EXTRASAMPLE_UNSPECIFIED && layout.samples > 3);
}

bool NarrowDepth(uint16_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// The RGBA reader reads planar grey and palette samples as RGB, and grey alpha
// only beside a single grey sample.
std::optional<ByteLayout> LayoutOf(TIFF* tiff, const TiffLayout& layout) {
    const bool contiguous = layout.planar == PLANARCONFIG_CONTIG || layout.samples == 1;
    const bool alpha = layout.alpha >= 0;
    switch (layout.photometric) {
        case PHOTOMETRIC_RGB:
            if (layout.bits == 8 && layout.colourChannels == 3) return ByteLayout::Rgb;
            return std::nullopt;
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            if (!contiguous || !NarrowDepth(layout.bits)) return std::nullopt;
            if (alpha && !(layout.bits == 8 && layout.samples == 2)) return std::nullopt;
            return ByteLayout::Table;
        case PHOTOMETRIC_PALETTE: {
            uint16_t* red = nullptr;
            uint16_t* green = nullptr;
            uint16_t* blue = nullptr;
            if (!contiguous || !NarrowDepth(layout.bits) || alpha) return std::nullopt;
            if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return std::nullopt;
            return ByteLayout::Table;
        }
        default:
            return std::nullopt;
    }
}

using ColourTable = std::array<std::array<uint8_t, 3>, 256>;  // blue, green, red

// Grey levels over the sample range as the RGBA reader maps them, truncated.
ColourTable GreyLevels(const TiffLayout& layout) {
    ColourTable table{};
    const uint32_t range = (1u << layout.bits) - 1;
    for (uint32_t x = 0; x <= range; ++x) {
        const uint32_t level = layout.photometric == PHOTOMETRIC_MINISWHITE ? range - x : x;
        table[x].fill(static_cast<uint8_t>(level * 255 / range));
    }
    return table;
}

// Colour maps of 8-bit values are read as such, others by their high byte.
ColourTable PaletteColours(TIFF* tiff, const TiffLayout& layout) {
    uint16_t* map[3] = {};
    TIFFGetField(tiff, TIFFTAG_COLORMAP, &map[0], &map[1], &map[2]);
    const uint32_t size = 1u << layout.bits;
    const bool eightBit = std::all_of(map, map + 3, [size](const uint16_t* channel) {
        return std::none_of(channel, channel + size, [](uint16_t entry) { return entry >= 256; });
    });
    ColourTable table{};
    for (uint32_t i = 0; i < size; ++i)
        for (int c = 0; c < 3; ++c) table[i][2 - c] = static_cast<uint8_t>(eightBit ? map[c][i] : map[c][i] >> 8);
    return table;
}

uint16_t ChannelsOf(ByteLayout kind) { return kind == ByteLayout::Rgb ? 3 : 1; }

class ByteDecoder final : public BlockDecode {
public:
    ByteDecoder(TIFF* tiff, const TiffLayout& layout, Input in, ByteLayout kind)
        : BlockDecode(tiff, layout, in, SamplesRead(layout, ChannelsOf(kind))), kind_(kind) {
        if (kind == ByteLayout::Table)
            table_ = layout.photometric == PHOTOMETRIC_PALETTE ? PaletteColours(tiff, layout) : GreyLevels(layout);
    }

private:
    void PutRow(const TiffBlocks& blocks, uint32_t batchRow, uint32_t y, TiffRows& out) const override {
        std::array<TiffBlocks::Place, 4> places{};
        for (size_t s = 0; s < samples_.size(); ++s) places[s] = blocks.Locate(samples_[s], batchRow);
        const bool withAlpha = layout_.alpha >= 0;
        const TiffBlocks::Place& alphaPlace = places[samples_.size() - 1];
        std::array<uint8_t, kChunk * 3> bgr;
        std::array<uint8_t, kChunk> opacity;
        for (uint32_t x0 = 0; x0 < layout_.width; x0 += kChunk) {
            const size_t count = std::min<size_t>(kChunk, layout_.width - x0);
            if (kind_ == ByteLayout::Rgb)
                ReadRgb(places, x0, count, bgr.data());
            else
                ReadTable(places[0], x0, count, bgr.data());
            if (withAlpha) {
                for (size_t i = 0; i < count; ++i) opacity[i] = Byte(alphaPlace, x0 + i);
                if (layout_.premultiplied)
                    for (size_t i = 0; i < count * 3; ++i) bgr[i] = Unpremultiply(bgr[i], opacity[i / 3]);
            }
            out.Put(y, x0, count, bgr.data(), withAlpha ? opacity.data() : nullptr);
        }
    }

    static uint8_t Byte(const TiffBlocks::Place& place, size_t x) { return place.row[place.first + x * place.step]; }

    static void ReadRgb(const std::array<TiffBlocks::Place, 4>& places, size_t x0, size_t count, uint8_t* bgr) {
        const uint8_t* red = &places[0].row[places[0].first + x0 * places[0].step];
        const uint8_t* green = &places[1].row[places[1].first + x0 * places[1].step];
        const uint8_t* blue = &places[2].row[places[2].first + x0 * places[2].step];
        const size_t step = places[0].step;  // the same for every colour sample
        for (size_t i = 0; i < count; ++i, bgr += 3, red += step, green += step, blue += step) {
            bgr[0] = *blue;
            bgr[1] = *green;
            bgr[2] = *red;
        }
    }

    // Narrower samples fill each byte from its high-order bits down.
    void ReadTable(const TiffBlocks::Place& place, size_t x0, size_t count, uint8_t* bgr) const {
        const unsigned bits = layout_.bits;
        const unsigned mask = (1u << bits) - 1;
        for (size_t i = 0; i < count; ++i, bgr += 3) {
            const size_t index = place.first + (x0 + i) * place.step;
            const size_t bit = index * bits;
            const unsigned value = bits == 8 ? place.row[index] : (place.row[bit / 8] >> (8 - bits - bit % 8)) & mask;
            std::copy(table_[value].begin(), table_[value].end(), bgr);
        }
    }

    ByteLayout kind_;
    ColourTable table_{};
};

// The RGBA reader fails a picture whose first strip or tile libtiff cannot even
// start on (its data outside the file, say), while a fault in decoding it only
// leaves its pixels black; so does this route. libtiff names the block it has
// started as current.
bool FirstBlockStarts(TIFF* tiff) {
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const PixelBuffer scratch =
        PixelBuffer::Allocate(static_cast<size_t>(tiled ? TIFFTileSize64(tiff) : TIFFScanlineSize64(tiff)));
    if (!scratch) return false;
    if (tiled) {
        TIFFReadEncodedTile(tiff, 0, scratch.data(), static_cast<tmsize_t>(scratch.size()));
        return TIFFCurrentTile(tiff) == 0;
    }
    TIFFReadScanline(tiff, scratch.data(), 0, 0);
    return TIFFCurrentStrip(tiff) == 0;
}

}  // namespace

bool BytesAccept(TIFF* tiff, const TiffLayout& layout) {
    char message[1024];
    uint16_t photometric = 0;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (layout.kind != SampleKind::Integer || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
        compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG || compression == COMPRESSION_SGILOG ||
        compression == COMPRESSION_SGILOG24 ||
        RgbaSeesAlpha(tiff, layout) != (layout.alpha >= 0) || !TIFFRGBAImageOK(tiff, message))
        return false;
    const auto kind = LayoutOf(tiff, layout);
    return kind && TiffBlocks::Readable(tiff, layout, SamplesRead(layout, ChannelsOf(*kind)).size());
}

std::unique_ptr<TiffDecode> StartBytes(TIFF* tiff, const TiffLayout& layout, Input in) {
    const auto kind = LayoutOf(tiff, layout);
    if (!kind || !FirstBlockStarts(tiff)) return nullptr;
    return std::make_unique<ByteDecoder>(tiff, layout, in, *kind);
}

}  // namespace imgcodec
