/*
 * Moves pixels between three-byte interleaved rows and three byte planes, for a range of columns
 * at a time. The two public functions choose between SSSE3 code and plain loops by a processor
 * flag read at start-up. The SSSE3 code works on blocks of sixteen pixels through shuffle masks
 * built at compile time, then hands the leftover columns to the plain loops. Column numbers are
 * absolute on both sides, so callers pass row starts, not pointers already advanced to left.
 */
#include "planar_rows.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RESAMPLE3_X86 1
#endif

namespace resample3 {
namespace {

// Only the interleaved pointer is advanced to left; the planes are indexed by x itself. With left
// 5 the first read is at byte 15 and the first write at p0[5]. An empty range writes nothing.
void DeinterleaveScalar(const uint8_t* row, size_t left, size_t right, uint8_t* p0, uint8_t* p1, uint8_t* p2) {
    const uint8_t* in = row + left * 3;
    for (size_t x = left; x < right; ++x, in += 3) {
        p0[x] = in[0];
        p1[x] = in[1];
        p2[x] = in[2];
    }
}

void InterleaveScalar(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, size_t left, size_t right,
                      uint8_t* row) {
    uint8_t* out = row + left * 3;
    for (size_t x = left; x < right; ++x, out += 3) {
        out[0] = p0[x];
        out[1] = p1[x];
        out[2] = p2[x];
    }
}

#ifdef RESAMPLE3_X86

using Mask = std::array<uint8_t, 16>;
constexpr uint8_t kZero = 0x80;  // a shuffle index that yields 0

// Sixteen pixels are 48 interleaved bytes in three vectors. Sample p of channel c
// sits at byte 3p + c: in vector (3p + c) / 16.
constexpr Mask SplitMask(int vector, int channel) {
    // For vector 1 and channel 0, sample 6 sits at byte 18, so m[6] is 2, while sample 5 at byte
    // 15 belongs to vector 0 and gets kZero.
    Mask m{};
    for (int p = 0; p < 16; ++p) {
        const int at = 3 * p + channel;
        m[p] = at / 16 == vector ? static_cast<uint8_t>(at % 16) : kZero;
    }
    return m;
}

// Byte k of the 48 is sample k / 3 of channel k % 3.
constexpr Mask JoinMask(int vector, int channel) {
    // For vector 1 and channel 1, place 0 is byte 16 of the 48, which is sample 5 of that channel,
    // so m[0] is 5; place 1 belongs to channel 2 and gets kZero.
    Mask m{};
    for (int i = 0; i < 16; ++i) {
        const int k = vector * 16 + i;
        m[i] = k % 3 == channel ? static_cast<uint8_t>(k / 3) : kZero;
    }
    return m;
}

template <Mask (*Make)(int, int)>
struct Masks {
    std::array<std::array<Mask, 3>, 3> m;  // [vector][channel]
    constexpr Masks() : m{} {
        for (int v = 0; v < 3; ++v)
            for (int c = 0; c < 3; ++c) m[v][c] = Make(v, c);
    }
};
constexpr Masks<SplitMask> kSplit;
constexpr Masks<JoinMask> kJoin;

// A Mask promises no 16-byte alignment, hence the unaligned load.
__attribute__((target("ssse3"))) __m128i Load(const Mask& m) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
}

__attribute__((target("ssse3"))) void DeinterleaveSsse3(const uint8_t* row, size_t left, size_t right,
                                                         uint8_t* p0, uint8_t* p1, uint8_t* p2) {
    __m128i mask[3][3];
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) mask[v][c] = Load(kSplit.m[v][c]);
    uint8_t* planes[3] = {p0, p1, p2};
    size_t x = left;
    // A block covers columns x to x + 15, so nothing at or past right is touched. For [0, 40)
    // blocks start at 0 and 16, and columns 32 to 39 are left for the scalar loop.
    for (; x + 16 <= right; x += 16) {
        const uint8_t* in = row + x * 3;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        for (int ch = 0; ch < 3; ++ch) {
            // For a given output byte just one of the three masks holds an index and the other two
            // yield 0, so OR gathers the samples without mixing them.
            const __m128i s = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask[0][ch]), _mm_shuffle_epi8(b, mask[1][ch])),
                                           _mm_shuffle_epi8(c, mask[2][ch]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[ch] + x), s);
        }
    }
    DeinterleaveScalar(row, x, right, p0, p1, p2);
}

__attribute__((target("ssse3"))) void InterleaveSsse3(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2,
                                                       size_t left, size_t right, uint8_t* row) {
    __m128i mask[3][3];
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) mask[v][c] = Load(kJoin.m[v][c]);
    size_t x = left;
    for (; x + 16 <= right; x += 16) {
        const __m128i s[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + x)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + x)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + x))};
        uint8_t* out = row + x * 3;
        for (int v = 0; v < 3; ++v) {
            const __m128i joined = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(s[0], mask[v][0]), _mm_shuffle_epi8(s[1], mask[v][1])),
                _mm_shuffle_epi8(s[2], mask[v][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + v * 16), joined);
        }
    }
    InterleaveScalar(p0, p1, p2, x, right, row);
}

// Tested at run time because the target attributes let the SSSE3 functions be compiled into a
// build whose baseline lacks those instructions.
const bool kHasSsse3 = __builtin_cpu_supports("ssse3");

#endif

}  // namespace

void Deinterleave(const uint8_t* row, size_t left, size_t right, uint8_t* p0, uint8_t* p1, uint8_t* p2) {
#ifdef RESAMPLE3_X86
    if (kHasSsse3) return DeinterleaveSsse3(row, left, right, p0, p1, p2);
#endif
    DeinterleaveScalar(row, left, right, p0, p1, p2);
}

void Interleave(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, size_t left, size_t right, uint8_t* row) {
#ifdef RESAMPLE3_X86
    if (kHasSsse3) return InterleaveSsse3(p0, p1, p2, left, right, row);
#endif
    InterleaveScalar(p0, p1, p2, left, right, row);
}

}  // namespace resample3
