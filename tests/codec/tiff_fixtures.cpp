/*
 * Turns a description of a picture into a TIFF on disk, taking sample values from the caller's
 * functions. WriteTiff opens the file through CreateTiff, sets the tags and hands over to the
 * strip or tile writer. Both get their bytes from PackedRow, which asks StoredBits for each bit
 * pattern and lets Store place it. Tags must be set before the first sample, since libtiff encodes
 * the data by them.
 */
#include "tiff_fixtures.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace codectest {
namespace {

// IEEE-style layout of sign, exponent and mantissa, for values that fit exactly.
uint32_t SmallFloat(double value, int exponentBits, int mantissaBits) {
    const uint32_t sign = std::signbit(value) ? 1u << (exponentBits + mantissaBits) : 0;
    const uint32_t allOnes = (1u << exponentBits) - 1;
    if (std::isnan(value)) return sign | allOnes << mantissaBits | 1;
    if (std::isinf(value)) return sign | allOnes << mantissaBits;
    if (value == 0) return sign;
    int exponent = 0;
    const double fraction = std::frexp(std::abs(value), &exponent);  // 0.5 <= fraction < 1
    // Rebiases the exponent and drops the implied leading 1 of the mantissa. For 1.5 as 5 and 10
    // bits, frexp gives 0.75 and 1, so biased is 1 - 1 + 15 = 15, the mantissa is 512 and the
    // result 0x3E00.
    const auto biased = static_cast<uint32_t>(exponent - 1 + (1 << (exponentBits - 1)) - 1);
    const auto mantissa = static_cast<uint32_t>(std::ldexp(fraction * 2 - 1, mantissaBits));
    return sign | biased << mantissaBits | mantissa;
}

void Store(std::vector<uint8_t>& row, size_t index, int bits, uint64_t value) {
    if (bits % 8 == 0) {
        // Machine order, as libtiff takes samples of whole bytes.
        uint8_t bytes[8];
        std::memcpy(bytes, &value, sizeof bytes);
        // On a little-endian machine the first bytes are the low ones, so a 24-bit 0x123456 is
        // stored as 56 34 12.
        std::memcpy(row.data() + index * static_cast<size_t>(bits / 8), bytes, static_cast<size_t>(bits / 8));
        return;
    }
    // Other widths are packed from the high bit down, across byte borders: sample 1 of 12 bits
    // starts at bit 12, mask 0x08 of byte 1. Bits are ORed in, so the row must start zeroed.
    for (int bit = 0; bit < bits; ++bit) {
        const size_t at = index * static_cast<size_t>(bits) + static_cast<size_t>(bit);
        if ((value >> (bits - 1 - bit)) & 1) row[at / 8] |= static_cast<uint8_t>(0x80 >> (at % 8));
    }
}

uint64_t StoredBits(const TiffFile& file, uint32_t x, uint32_t y, uint16_t s) {
    if (file.format != SAMPLEFORMAT_IEEEFP) return file.integer(file, x, y, s);
    const double value = file.real(file, x, y, s);
    if (file.bits == 16) return SmallFloat(value, 5, 10);
    if (file.bits == 24) return SmallFloat(value, 7, 16);
    if (file.bits == 32) {
        const auto single = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        return bits;
    }
    // Any other float width gets the pattern of a double, of which Store keeps as many low bits as
    // the width asks for.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Samples of one plane for pixels x0 .. x0 + count - 1 of row y, packed.
std::vector<uint8_t> PackedRow(const TiffFile& file, uint32_t x0, uint32_t count, uint32_t y, int plane) {
    const bool contiguous = file.planar == PLANARCONFIG_CONTIG;
    const uint16_t inPlane = contiguous ? file.samples : 1;
    // Each row is rounded up to whole bytes: 20 samples of 1 bit take (20 + 7) / 8 = 3 bytes.
    std::vector<uint8_t> row((size_t{count} * inPlane * file.bits + 7) / 8);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t x = x0 + i;
        for (uint16_t k = 0; k < inPlane; ++k) {
            const auto s = static_cast<uint16_t>(contiguous ? k : plane);
            // Tiles reach past the right and bottom edges; there the value functions are not
            // called and the padding is 0.
            const uint64_t value = x < file.width && y < file.height ? StoredBits(file, x, y, s) : 0;
            Store(row, size_t{i} * inPlane + k, file.bits, value);
        }
    }
    return row;
}

bool WriteStrips(TIFF* tiff, const TiffFile& file, int planes) {
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t y = 0; y < file.height; ++y) {
            auto row = PackedRow(file, 0, file.width, y, plane);
            if (TIFFWriteScanline(tiff, row.data(), y, static_cast<uint16_t>(plane)) != 1) return false;
        }
    return true;
}

bool WriteTiles(TIFF* tiff, const TiffFile& file, int planes) {
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t ty = 0; ty < file.height; ty += file.tile)
            for (uint32_t tx = 0; tx < file.width; tx += file.tile) {
                std::vector<uint8_t> tile;
                for (uint32_t y = 0; y < file.tile; ++y) {
                    const auto row = PackedRow(file, tx, file.tile, ty + y, plane);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                if (TIFFWriteTile(tiff, tile.data(), tx, ty, 0, static_cast<uint16_t>(plane)) < 0) return false;
            }
    return true;
}

}  // namespace

TIFF* CreateTiff(const std::filesystem::path& path, uint32_t width, uint32_t height, uint16_t bits,
                 uint16_t samples, uint16_t photometric, const char* mode) {
    TIFF* tiff = TIFFOpen(path.string().c_str(), mode);
    if (!tiff) return nullptr;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    return tiff;
}

bool WriteTiff(const std::filesystem::path& path, const TiffFile& file) {
    TIFF* tiff = CreateTiff(path, file.width, file.height, file.bits, file.samples, file.photometric,
                            file.bigEndian ? "wb" : "wl");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, file.format);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, file.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, file.compression);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, file.orientation);
    // The predictor tag belongs to the codec, so the compression must be set first.
    if (file.predictor != PREDICTOR_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, file.predictor);
    if (file.extra) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &file.extra);
    if (file.tile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, file.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, file.tile);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, file.rowsPerStrip);
    }
    // Runs after the bit depth is set, which fixes how many colour map entries libtiff takes, and
    // before any sample is written.
    if (file.moreTags) file.moreTags(tiff);
    if (!file.profile.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(file.profile.size()), file.profile.data());
    const int planes = file.planar == PLANARCONFIG_CONTIG ? 1 : file.samples;
    const bool written = file.tile ? WriteTiles(tiff, file, planes) : WriteStrips(tiff, file, planes);
    // Closing writes the directory and frees the handle, so it is done after a failed write too.
    TIFFClose(tiff);
    return written;
}

}  // namespace codectest
