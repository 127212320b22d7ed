/*
 * Turns stored samples of many widths into doubles. SampleReaderFor picks one reading function for
 * a kind and width, so the choice is made once and not for each sample; ScaleFor gives the
 * matching map to 0..1 for what that function returns.
 */
#include "tiff_sample_reader.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace imgcodec {
namespace {

template <typename T>
T Load(const uint8_t* row, size_t index) {
    // Copied bytewise because a row need not be aligned for T.
    T value;
    std::memcpy(&value, row + index * sizeof(T), sizeof(T));
    return value;
}

double ReadU8(const uint8_t* row, size_t index, int) { return row[index]; }
double ReadU16(const uint8_t* row, size_t index, int) { return Load<uint16_t>(row, index); }
double ReadU32(const uint8_t* row, size_t index, int) { return Load<uint32_t>(row, index); }
// A double holds 53 significant bits, so larger values are rounded.
double ReadU64(const uint8_t* row, size_t index, int) { return static_cast<double>(Load<uint64_t>(row, index)); }
double ReadFloat(const uint8_t* row, size_t index, int) { return Load<float>(row, index); }
double ReadDouble(const uint8_t* row, size_t index, int) { return Load<double>(row, index); }

uint32_t Load24(const uint8_t* row, size_t index) {
    const uint8_t* p = row + index * 3;
    // On a little-endian machine the lowest byte comes first: 01 02 03 reads as 0x030201.
    if constexpr (std::endian::native == std::endian::little) return p[0] | p[1] << 8 | uint32_t{p[2]} << 16;
    return uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
}

double ReadU24(const uint8_t* row, size_t index, int) { return Load24(row, index); }

// The bits of sample `index` from the bytes it touches, and no byte beyond them.
double ReadPacked(const uint8_t* row, size_t index, int bits) {
    const size_t first = index * static_cast<size_t>(bits);
    const size_t last = first + static_cast<size_t>(bits) - 1;
    // For 12-bit samples, index 0 covers bits 0 to 11: bytes 0 and 1 are gathered, and a shift by
    // 7 - 11 % 8 = 4 drops the bits of the next sample. Index 1 covers bits 12 to 23, needs no
    // shift, and the mask removes the four bits of its neighbour. At 32 bits or fewer a sample
    // touches at most five bytes, so the window cannot overflow.
    uint64_t window = 0;
    for (size_t byte = first / 8; byte <= last / 8; ++byte) window = window << 8 | row[byte];
    window >>= 7 - last % 8;
    return static_cast<double>(window & ((uint64_t{1} << bits) - 1));
}

// Sign, then `exponentBits` of exponent, then `mantissaBits`, as IEEE 754 lays them out.
double SmallFloat(uint32_t bits, int exponentBits, int mantissaBits) {
    const uint32_t mantissa = bits & ((1u << mantissaBits) - 1);
    const uint32_t exponent = (bits >> mantissaBits) & ((1u << exponentBits) - 1);
    const bool negative = (bits >> (mantissaBits + exponentBits)) & 1;
    const int bias = (1 << (exponentBits - 1)) - 1;
    double value;
    // An exponent of all ones means infinity or not-a-number, and zero means a subnormal without
    // the implied leading one. As a half, 0x3C00 has exponent 15 and mantissa 0, giving 1024 *
    // 2^-10 = 1.
    if (exponent == (1u << exponentBits) - 1)
        value = mantissa ? NAN : INFINITY;
    else if (exponent == 0)
        value = std::ldexp(mantissa, 1 - bias - mantissaBits);
    else
        value = std::ldexp(mantissa | (1u << mantissaBits), static_cast<int>(exponent) - bias - mantissaBits);
    return negative ? -value : value;
}

double ReadHalf(const uint8_t* row, size_t index, int) { return SmallFloat(Load<uint16_t>(row, index), 5, 10); }
double ReadFloat24(const uint8_t* row, size_t index, int) { return SmallFloat(Load24(row, index), 7, 16); }

struct Reader {
    SampleKind kind;
    int bits;
    SampleRead read;
};

// Integers of any other width up to 32 bits are read as a bit stream.
constexpr std::array<Reader, 9> kReaders{{
    {SampleKind::Integer, 8, ReadU8},
    {SampleKind::Integer, 16, ReadU16},
    {SampleKind::Integer, 24, ReadU24},
    {SampleKind::Integer, 32, ReadU32},
    {SampleKind::Integer, 64, ReadU64},
    {SampleKind::Float, 16, ReadHalf},
    {SampleKind::Float, 24, ReadFloat24},
    {SampleKind::Float, 32, ReadFloat},
    {SampleKind::Float, 64, ReadDouble},
}};

}  // namespace

SampleRead SampleReaderFor(SampleKind kind, int bits) {
    // The table goes first because whole 16-, 24- and 32-bit samples are in machine byte order,
    // which the bit stream reader would misread on a little-endian machine.
    for (const auto& reader : kReaders)
        if (reader.kind == kind && reader.bits == bits) return reader.read;
    if (kind != SampleKind::Integer || bits < 1 || bits > 32) return nullptr;
    return ReadPacked;
}

SampleScale ScaleFor(const TiffLayout& layout) {
    // ReadFloatRange keeps highest above lowest, so the divisor is not zero. A range of -1 to 3
    // gives factor 0.25, and sample 1 maps to 0.5.
    if (layout.kind == SampleKind::Float) return {layout.lowest, 1 / (layout.highest - layout.lowest)};
    // ldexp also works for 64 bits, where an integer shift would overflow; 8 bits give 1/255.
    return {0, 1 / (std::ldexp(1.0, layout.bits) - 1)};
}

}  // namespace imgcodec
