// Small pictures built byte by byte for the container decoders' tests, and the
// codec's header read of them.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "codec_output.h"
#include "imgcodec/codec_image.h"

namespace containertest {

using Bytes = std::vector<uint8_t>;
using testsupport::BgrPixel;
using testsupport::DecodeBytes;

// Little-endian writer.
class ByteWriter {
public:
    ByteWriter& U8(uint32_t v);
    ByteWriter& U16(uint32_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& Append(const Bytes& more);
    Bytes bytes;
};

struct DibSpec {
    uint32_t headerSize = 40;  // 12 writes a core header
    int32_t width = 0;
    int32_t height = 0;        // negative: top-down
    uint16_t bitCount = 8;
    uint32_t compression = BI_RGB;
    uint32_t clrUsed = 0;
    std::vector<uint32_t> masks;   // red, green, blue[, alpha]: inside a larger header, after a 40-byte one
    std::vector<RGBQUAD> palette;  // 3 bytes an entry in a core header
    Bytes pixels;                  // as stored
};

Bytes MakeDib(const DibSpec& spec);  // header, masks, colour table, pixels
// A BMP file; its pixel offset is the end of the colour table unless given.
Bytes MakeBmp(const DibSpec& spec, std::optional<uint32_t> offBits = std::nullopt);

struct IconSpec {
    uint8_t width = 0;   // directory bytes; 0 means 256
    uint8_t height = 0;
    uint16_t bitCount = 0;
    Bytes data;          // DIB (height doubled, AND mask after the rows) or PNG
};
Bytes MakeIco(const std::vector<IconSpec>& entries);

// An 8-bit RGBA picture as a PNG stream.
Bytes MakePng(int width, int height, const Bytes& rgba);

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int transparent = NO_TRANSPARENT_COLOR;
    Bytes indexes;  // rows top first
};
// A GIF89a with a global colour map (a power-of-two number of colours).
Bytes MakeGif(int screenWidth, int screenHeight, const std::vector<GifColorType>& colours, int background,
              const GifFrame& frame);

// 2 x 2 pictures with transparency in formats the codec decodes when their
// pixels are fetched (a 32-bit BMP, a GIF with a transparent colour, an icon
// with an AND mask), named with their extension, and their alpha, top row first.
struct AlphaPicture {
    const char* name;
    Bytes bytes;
    Bytes alpha;
};
std::vector<AlphaPicture> AlphaPictures();

// Metafile records: size in 16-bit words, function, parameters.
class Metafile {
public:
    Metafile& Record(uint16_t function, std::initializer_list<uint16_t> parameters);
    Metafile& Record(uint16_t function, const std::vector<uint16_t>& parameters);
    // A white 1440 x 1440 window with a red square from (360, 360) to (1080, 1080),
    // no outlines. libwmf sizes the picture to what is drawn, so the white covers all.
    Metafile& RedSquare();
    // Object slots the header grants (three unless set).
    Metafile& Slots(uint16_t count);
    Bytes Plain() const;
    // With the placeable header: a bounding box of `extent` units at `unitsPerInch`.
    Bytes Placeable(uint16_t extent, uint16_t unitsPerInch) const;

private:
    ByteWriter records_;
    uint32_t maxRecord_ = 3;
    uint16_t slots_ = 3;
};

// DecodeImageHeader through a file: only the header, no pixels.
std::optional<BITMAPINFOHEADER> DecodeHeaderOnly(const Bytes& bytes, const char* extension);

// The 32-bit words a 16-bit DIB names in bmiColors[0..2].
std::vector<uint32_t> Masks(const BITMAPINFO& info);

}  // namespace containertest
