/*
 * Builds the test pictures in memory: bitmaps, icons, PNGs, GIFs and Windows metafiles. ByteWriter
 * lays down little-endian fields for the hand-made formats, while libpng and giflib write theirs.
 * The builders stack: MakeBmp puts a file header before MakeDib's bytes, MakeIco wraps finished
 * images, and Placeable puts its header before Plain's output. Sizes and offsets are computed from
 * the data, but fields such as clrUsed or the metafile's slot count are written as given, so a
 * caller must keep them consistent.
 */
#include "fixtures.h"

#include <png.h>

#include <algorithm>

#include "rgb_picture.h"
#include "test_support.h"

namespace containertest {

ByteWriter& ByteWriter::U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
// U8 keeps only the low eight bits, so shifting is enough to split a value, low byte first: 0x1234
// becomes 34 12. U32 does the same with two halves.
ByteWriter& ByteWriter::U16(uint32_t v) { return U8(v).U8(v >> 8); }
ByteWriter& ByteWriter::U32(uint32_t v) { return U16(v).U16(v >> 16); }
ByteWriter& ByteWriter::Append(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

namespace {

// Negative sizes keep their two's complement bits through the casts, which is how a top-down
// height of -2 reaches the file.
Bytes Header(const DibSpec& s) {
    ByteWriter w;
    // The 12-byte header holds 16-bit sizes and has no room for compression, masks or a colour
    // count, so those fields of the spec are ignored.
    if (s.headerSize == 12) {
        w.U32(12).U16(static_cast<uint32_t>(s.width)).U16(static_cast<uint32_t>(s.height)).U16(1).U16(s.bitCount);
        return w.bytes;
    }
    w.U32(s.headerSize).U32(static_cast<uint32_t>(s.width)).U32(static_cast<uint32_t>(s.height)).U16(1);
    w.U16(s.bitCount).U32(s.compression).U32(static_cast<uint32_t>(s.pixels.size())).U32(2835).U32(2835);
    w.U32(s.clrUsed).U32(0);
    // Larger headers hold the masks from byte 40 on, so they are written before the resize, which
    // fills the rest with zeros. Four masks end exactly at 56; a 124-byte header gets 68 zero
    // bytes after them.
    for (size_t i = 0; s.headerSize > 40 && i < s.masks.size(); ++i) w.U32(s.masks[i]);
    w.bytes.resize(s.headerSize, 0);
    // A 40-byte header has no mask fields. The masks come after it, and its size field still says
    // 40.
    for (size_t i = 0; s.headerSize == 40 && i < s.masks.size(); ++i) w.U32(s.masks[i]);
    return w.bytes;
}

}  // namespace

// Every palette entry is written, whatever clrUsed says. Entries take four bytes, or three after a
// 12-byte header.
Bytes MakeDib(const DibSpec& spec) {
    ByteWriter w;
    w.Append(Header(spec));
    for (const RGBQUAD& c : spec.palette) {
        w.U8(c.rgbBlue).U8(c.rgbGreen).U8(c.rgbRed);
        if (spec.headerSize != 12) w.U8(0);
    }
    return w.Append(spec.pixels).bytes;
}

Bytes MakeBmp(const DibSpec& spec, std::optional<uint32_t> offBits) {
    const Bytes dib = MakeDib(spec);
    // Everything before the pixels: file header, info header, masks and colour table. It is the
    // pixel offset unless the caller passes another one.
    const auto tableEnd = static_cast<uint32_t>(14 + dib.size() - spec.pixels.size());
    ByteWriter w;
    w.U8('B').U8('M').U32(static_cast<uint32_t>(14 + dib.size())).U32(0).U32(offBits.value_or(tableEnd));
    return w.Append(dib).bytes;
}

Bytes MakeIco(const std::vector<IconSpec>& entries) {
    ByteWriter w;
    w.U16(0).U16(1).U16(static_cast<uint32_t>(entries.size()));
    // The images start after the 6-byte header and one 16-byte entry each, so at byte 22 for a
    // single icon. The offset then grows by each image's size, which holds only because the second
    // loop appends the data in the same order.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const auto& e : entries) {
        w.U8(e.width).U8(e.height).U8(0).U8(0).U16(1).U16(e.bitCount);
        w.U32(static_cast<uint32_t>(e.data.size())).U32(offset);
        offset += static_cast<uint32_t>(e.data.size());
    }
    for (const auto& e : entries) w.Append(e.data);
    return w.bytes;
}

Bytes MakePng(int width, int height, const Bytes& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer, libpng only reports the size needed; the second call writes the file. The
    // row stride of 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr)) png.clear();
    png.resize(size);
    return png;
}

namespace {

// giflib's write callback: UserData is the Bytes given to EGifOpen, and returning less than length
// would count as a write error.
int AppendToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// First row and row distance of the four interlace passes. Ten rows are stored as 0 8, 4, 2 6, 1 3
// 5 7 9.
constexpr int kPassStart[] = {0, 4, 2, 1};
constexpr int kPassStep[] = {8, 8, 4, 2};

}  // namespace

// GIF blocks must come in file order: screen with its colour map, transparency extension, image
// descriptor, then the rows. The number of colours must be a power of two, or GifMakeMapObject
// returns null.
Bytes MakeGif(int screenWidth, int screenHeight, const std::vector<GifColorType>& colours, int background,
              const GifFrame& frame) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToBytes, &error);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, background, map);
    if (frame.transparent != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{};
        control.TransparentColor = frame.transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    }
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);
    Bytes line(static_cast<size_t>(frame.width));
    const int passes = frame.interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = frame.interlaced ? kPassStart[pass] : 0; y < frame.height; y += frame.interlaced ? kPassStep[pass] : 1) {
            // frame.indexes is in display order, top row first, even when interlaced; y picks the
            // row that is due next. The copy is needed because EGifPutLine takes a buffer it may
            // modify.
            std::copy_n(frame.indexes.begin() + static_cast<long>(y) * frame.width, frame.width, line.begin());
            EGifPutLine(gif, line.data(), frame.width);
        }
    // Closing writes the end of the file into out, so it must come before the return. giflib made
    // its own copy of the colour map, so this one is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Each entry pairs a file with the alpha expected from it, top row first. In the GIF, index 3 is
// transparent, so 1, 3, 3, 1 gives 255, 0, 0, 255.
std::vector<AlphaPicture> AlphaPictures() {
    // Rows bottom first as stored: alpha 255 and 64 below, 0 and 128 above.
    DibSpec bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.bitCount = 32;
    bmp.compression = 6;  // BI_ALPHABITFIELDS
    bmp.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    bmp.pixels = {1, 2, 3, 255, 4, 5, 6, 64, 7, 8, 9, 0, 10, 11, 12, 128};
    // Every pixel red; the mask (bottom row first) hides the bottom-left and the top-right pixel.
    DibSpec icon;
    icon.width = 2;
    // An icon's height counts the colour rows and the mask rows together, so 4 stands for a
    // picture two rows high.
    icon.height = 4;
    icon.clrUsed = 2;
    icon.palette = {RGBQUAD{}, RGBQUAD{0, 0, 255, 0}};
    // Two colour rows of index 1, then two mask rows, each padded to four bytes. A set bit hides
    // its pixel: 0x80 the left one below, 0x40 the right one above.
    icon.pixels = {1, 1, 0, 0, 1, 1, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0};
    const std::vector<GifColorType> colours{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    return {
        {"alpha.bmp", MakeBmp(bmp), {0, 128, 255, 64}},
        {"clear.gif", MakeGif(2, 2, colours, 0, GifFrame{0, 0, 2, 2, false, 3, {1, 3, 3, 1}}), {255, 0, 0, 255}},
        {"masked.ico", MakeIco({{2, 2, 8, MakeDib(icon)}}), {255, 0, 0, 255}},
    };
}

Metafile& Metafile::Record(uint16_t function, std::initializer_list<uint16_t> parameters) {
    return Record(function, std::vector<uint16_t>(parameters));
}

// Record sizes count 16-bit words, including two for the size itself and one for the function, so
// a single parameter gives 4. The largest size is kept for the file header.
Metafile& Metafile::Record(uint16_t function, const std::vector<uint16_t>& parameters) {
    records_.U32(static_cast<uint32_t>(3 + parameters.size())).U16(function);
    for (uint16_t p : parameters) records_.U16(p);
    maxRecord_ = std::max<uint32_t>(maxRecord_, static_cast<uint32_t>(3 + parameters.size()));
    return *this;
}

// Parameters are stored last first, as the format wants. Created objects take the next free slot,
// so the pen is 0, the white brush 1 and the red one 2, and SelectObject relies on that order. The
// red square runs from 360 to 1080 within 1440, leaving a margin of 360 on each side.
Metafile& Metafile::RedSquare() {
    return Record(0x020B, {0, 0})                  // SetWindowOrg
        .Record(0x020C, {1440, 1440})              // SetWindowExt
        .Record(0x02FA, {5, 0, 0, 0, 0})           // CreatePenIndirect: PS_NULL
        .Record(0x012D, {0})                       // SelectObject
        .Record(0x02FC, {0, 0xFFFF, 0x00FF, 0})    // CreateBrushIndirect: solid white
        .Record(0x012D, {1})
        .Record(0x041B, {1440, 1440, 0, 0})        // Rectangle: bottom, right, top, left
        .Record(0x02FC, {0, 0x00FF, 0x0000, 0})    // solid red
        .Record(0x012D, {2})
        .Record(0x041B, {1080, 1080, 360, 360});
}

// Record does not count created objects, so this number has to cover them; RedSquare alone creates
// three.
Metafile& Metafile::Slots(uint16_t count) {
    slots_ = count;
    return *this;
}

// Works on a copy of the records, so the end record is not kept and the metafile can be extended
// or written again. The total size is in words: 9 for the header plus the records, so 12 when
// there is only the end record.
Bytes Metafile::Plain() const {
    ByteWriter records = records_;
    records.U32(3).U16(0);  // end of file
    ByteWriter w;
    w.U16(1).U16(9).U16(0x0300).U32(static_cast<uint32_t>(9 + records.bytes.size() / 2)).U16(slots_);
    w.U32(maxRecord_).U16(0);
    return w.Append(records.bytes).bytes;
}

// The checksum is the XOR of the ten words before it. The two equal extents cancel out, so 1440
// units per inch gives 0x5711 ^ 0x05A0 = 0x52B1.
Bytes Metafile::Placeable(uint16_t extent, uint16_t unitsPerInch) const {
    const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, extent, extent, unitsPerInch, 0, 0};
    uint16_t checksum = 0;
    for (uint16_t word : words) checksum ^= word;
    ByteWriter w;
    for (uint16_t word : words) w.U16(word);
    w.U16(checksum);
    return w.Append(Plain()).bytes;
}

// The header is read from a path, so the bytes go to a temporary file first, named with the given
// extension.
std::optional<BITMAPINFOHEADER> DecodeHeaderOnly(const Bytes& bytes, const char* extension) {
    testsupport::TempDir folder;
    const auto path = folder / (std::string("picture.") + extension);
    testsupport::WriteFile(path, bytes);
    return testsupport::DecodeHeader(path);
}

std::vector<uint32_t> Masks(const BITMAPINFO& info) {
    std::vector<uint32_t> masks;
    for (int i = 0; i < 3; ++i) masks.push_back(testsupport::BitFieldMask(info, i));
    return masks;
}

}  // namespace containertest
