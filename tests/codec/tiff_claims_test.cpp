// A TIFF whose strips or tiles are missing or lie past the end of the file is
// refused at the header read, whatever their compression; a compressed file
// cut short still decodes what it holds.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "codec_output.h"
#include "test_support.h"

namespace codectest {
namespace {

using Bytes = std::vector<uint8_t>;

// One directory entry. A tag that IsShort accepts must have exactly one value, since MakeTiff
// writes only the first.
struct Field {
    uint16_t tag;
    std::vector<uint32_t> values;  // LONGs, or SHORTs for the tags below
};

// Decides the type and layout of an entry; a tag not listed is written as LONG.
bool IsShort(uint16_t tag) {
    return tag == TIFFTAG_BITSPERSAMPLE || tag == TIFFTAG_COMPRESSION || tag == TIFFTAG_PHOTOMETRIC ||
           tag == TIFFTAG_SAMPLESPERPIXEL;
}

// These values count from the start of `data`, and MakeTiff turns them into file positions.
bool IsOffset(uint16_t tag) { return tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS; }

class LittleEndian {
public:
    // Keeps the low 16 bits and drops the rest, low byte first whatever the machine's own order:
    // 42 gives 2A 00.
    void U16(uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    Bytes bytes;
};

// The header, one directory in tag order, the arrays of LONGs that do not fit
// an entry, then `data`, so that a file cut short keeps its directory. Offsets
// are given from the start of `data`.
Bytes MakeTiff(const std::vector<Field>& fields, const Bytes& data) {
    // 8 bytes of header, 2 for the entry count, 12 per entry and 4 for the next directory's
    // offset. The nine fields of Striped give 8 + 2 + 108 + 4 = 122; with one strip there are no
    // arrays and the data starts there.
    const auto directoryEnd = static_cast<uint32_t>(8 + 2 + 12 * fields.size() + 4);
    uint32_t arrays = 0;
    for (const Field& f : fields)
        if (f.values.size() > 1) arrays += static_cast<uint32_t>(4 * f.values.size());
    // Has to be known before the entries are written, as offset values are shifted by it. Eight
    // strips add two arrays of 32 bytes, so their data starts at 186.
    const uint32_t dataStart = directoryEnd + arrays;

    LittleEndian head;
    LittleEndian outOfLine;
    head.U16('I' | 'I' << 8);
    head.U16(42);
    head.U32(8);
    head.U16(static_cast<uint32_t>(fields.size()));
    for (const Field& f : fields) {
        head.U16(f.tag);
        head.U16(IsShort(f.tag) ? TIFF_SHORT : TIFF_LONG);
        head.U32(static_cast<uint32_t>(f.values.size()));
        const auto value = [&](uint32_t v) { return IsOffset(f.tag) ? dataStart + v : v; };
        if (IsShort(f.tag)) {
            // A SHORT occupies the first two bytes of the four-byte value field; the zero fills
            // the rest and keeps the entry 12 bytes long.
            head.U16(f.values[0]);
            head.U16(0);
        } else if (f.values.size() == 1) {
            head.U32(value(f.values[0]));
        } else {
            // Taken before the values are appended, so it is where this field's array will begin
            // in the file.
            head.U32(directoryEnd + static_cast<uint32_t>(outOfLine.bytes.size()));
            for (uint32_t v : f.values) outOfLine.U32(value(v));
        }
    }
    // Zero ends the chain of directories.
    head.U32(0);
    Bytes out = head.bytes;
    out.insert(out.end(), outOfLine.bytes.begin(), outOfLine.bytes.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An 8-bit RGB picture in strips of `rowsPerStrip` rows, each `sizes` long
// one after the other in `data` from `offset` on.
Bytes Striped(uint32_t side, uint16_t compression, const Bytes& data, uint32_t offset = 0,
              uint32_t rowsPerStrip = 0, std::vector<uint32_t> sizes = {}) {
    // No sizes means a single strip holding all of `data`.
    if (sizes.empty()) sizes = {static_cast<uint32_t>(data.size())};
    std::vector<uint32_t> offsets;
    for (uint32_t size : sizes) {
        // With `offset` 100000 and 12 bytes of data, the strip is said to start at 122 + 100000 in
        // a file of 134 bytes.
        offsets.push_back(offset);
        offset += size;
    }
    // MakeTiff does not sort, so this list has to stay in ascending tag order.
    return MakeTiff({{TIFFTAG_IMAGEWIDTH, {side}},
                     {TIFFTAG_IMAGELENGTH, {side}},
                     {TIFFTAG_BITSPERSAMPLE, {8}},
                     {TIFFTAG_COMPRESSION, {compression}},
                     {TIFFTAG_PHOTOMETRIC, {PHOTOMETRIC_RGB}},
                     {TIFFTAG_STRIPOFFSETS, offsets},
                     {TIFFTAG_SAMPLESPERPIXEL, {3}},
                     {TIFFTAG_ROWSPERSTRIP, {rowsPerStrip ? rowsPerStrip : side}},
                     {TIFFTAG_STRIPBYTECOUNTS, sizes}},
                    data);
}

// An 8-bit RGB picture in 16 x 16 tiles of which the directory indexes one.
Bytes TiledWithOneTile(uint32_t side, const Bytes& tile) {
    // A side of 4096 needs 256 x 256 = 65536 tiles, but the offsets and byte counts have a single
    // value.
    return MakeTiff({{TIFFTAG_IMAGEWIDTH, {side}},
                     {TIFFTAG_IMAGELENGTH, {side}},
                     {TIFFTAG_BITSPERSAMPLE, {8}},
                     {TIFFTAG_COMPRESSION, {COMPRESSION_NONE}},
                     {TIFFTAG_PHOTOMETRIC, {PHOTOMETRIC_RGB}},
                     {TIFFTAG_SAMPLESPERPIXEL, {3}},
                     {TIFFTAG_TILEWIDTH, {16}},
                     {TIFFTAG_TILELENGTH, {16}},
                     {TIFFTAG_TILEOFFSETS, {0}},
                     {TIFFTAG_TILEBYTECOUNTS, {static_cast<uint32_t>(tile.size())}}},
                    tile);
}

// The LZW strips libtiff writes for a side x side RGB picture with a pattern,
// `rowsPerStrip` rows each, one after the other.
struct Strips {
    Bytes data;
    std::vector<uint32_t> sizes;
};

// Lets libtiff compress the rows into a file, then reads the strips back raw, still compressed, so
// that Striped can wrap them. A failure gives no strips or fewer of them, which the caller has to
// check by count.
Strips LzwStrips(uint32_t side, uint32_t rowsPerStrip) {
    testsupport::TempDir dir;
    const auto path = dir / "lzw.tif";
    TIFF* tiff = TIFFOpen(path.string().c_str(), "w");
    if (!tiff) return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    Bytes line(size_t{side} * 3);
    for (uint32_t y = 0; y < side; ++y) {
        for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 7 + y * 13);
        TIFFWriteScanline(tiff, line.data(), y, 0);
    }
    // Closing writes out the last strip and the directory; the file cannot be read back before
    // that.
    TIFFClose(tiff);
    tiff = TIFFOpen(path.string().c_str(), "r");
    if (!tiff) return {};
    Strips strips;
    for (uint32_t i = 0; i < TIFFNumberOfStrips(tiff); ++i) {
        Bytes strip(TIFFGetStrileByteCount(tiff, i));
        if (TIFFReadRawStrip(tiff, i, strip.data(), static_cast<tmsize_t>(strip.size())) <= 0) break;
        strips.data.insert(strips.data.end(), strip.begin(), strip.end());
        strips.sizes.push_back(static_cast<uint32_t>(strip.size()));
    }
    TIFFClose(tiff);
    return strips;
}

// The header is read by path, so the bytes go into a file first, and dir has to live until that
// read returns.
std::optional<BITMAPINFOHEADER> HeaderOf(const Bytes& tiff) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "claim.tif", tiff);
    return testsupport::DecodeHeader(dir / "claim.tif");
}

TEST(TiffClaims, BlocksThatCannotHoldThePictureAreRefusedAtTheHeader) {
    const Bytes rows(2 * 2 * 3, 0x80);
    // The same strip at offset 0 is accepted, so the offset alone explains the first refusal
    // below.
    ASSERT_TRUE(HeaderOf(Striped(2, COMPRESSION_NONE, rows))) << "the fixture itself must be sound";
    const struct {
        const char* name;
        Bytes tiff;
    } cases[] = {
        {"strip past the end of the file", Striped(2, COMPRESSION_NONE, rows, 100000)},
        {"JPEG strip past the end of the file", Striped(4000, COMPRESSION_JPEG, rows, 100000)},
        {"tiles the directory does not index", TiledWithOneTile(4096, Bytes(16 * 16 * 3, 0x80))},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(HeaderOf(c.tiff)) << c.name;
        EXPECT_FALSE(testsupport::DecodeBytes(c.tiff)) << c.name;
    }
}

TEST(TiffClaims, ACompressedFileCutShortStillDecodes) {
    constexpr uint32_t kSide = 64;
    constexpr uint32_t kRows = 8;
    const Strips strips = LzwStrips(kSide, kRows);
    ASSERT_EQ(strips.sizes.size(), kSide / kRows);
    const Bytes whole = Striped(kSide, COMPRESSION_LZW, strips.data, 0, kRows, strips.sizes);
    // The strip data comes last, so dropping half of its bytes leaves the directory and arrays
    // whole while the later strips point past the new end.
    const Bytes cut(whole.begin(), whole.end() - static_cast<long>(strips.data.size() / 2));
    const auto header = HeaderOf(cut);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, static_cast<int32_t>(kSide));
    const auto picture = testsupport::DecodeBytes(cut);
    ASSERT_TRUE(picture);
    const auto complete = testsupport::DecodeBytes(whole);
    ASSERT_TRUE(complete);
    // Only the 8 rows of the first strip are compared, the part the cut leaves alone; what the
    // missing strips decode to is left open.
    EXPECT_EQ(Bytes(picture->Row(0), picture->Row(kRows)), Bytes(complete->Row(0), complete->Row(kRows)));
}

}  // namespace
}  // namespace codectest
