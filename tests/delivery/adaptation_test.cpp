// The as-is copy and the 24/32-bit adaptation on rasters of chosen depths.
#include <gtest/gtest.h>

#include "delivery/deliveries.h"
#include "rasters.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;

constexpr int32_t kWidth = 3;
constexpr int32_t kHeight = 2;
// At the widest source stride used here, 12, source bytes run from 1 to 12 in row 0 and from 41 to
// 52 in row 1. 0xEE is therefore never a source byte and marks a host byte that was not written.
constexpr uint8_t kHostByte = 0xEE;

// Byte k of row y of every source raster.
uint8_t SourceByte(int y, int k) { return static_cast<uint8_t>(1 + y * 40 + k); }

Raster Source(int16_t bitsPerPixel, int32_t stride) {
    Raster source(kWidth, kHeight, stride, bitsPerPixel, 0);
    // Padding past the pixels gets its own values too, so a row copied by stride can be told from
    // one copied by pixels: a 24-bit row has 9 pixel bytes, and byte 9 of a 10-byte stride is
    // padding.
    for (int y = 0; y < kHeight; ++y)
        for (int k = 0; k < stride; ++k) source.bytes[y * stride + k] = SourceByte(y, k);
    return source;
}

struct AdaptCase {
    const char* name;
    int16_t sourceBits, hostBits;
    int32_t sourceStride, hostStride;
    bool withAlpha;
    // Host byte k of row y: -1 keeps the host's byte, else the source byte index.
    int (*expect)(int k);
    int (*alphaFrom)(int x);  // source byte index giving alpha x, or -1: plane untouched
};

// Equal depths copy by stride, so the first case takes padding byte 9 as well. Going from 32 to 24
// bits skips the fourth byte of a pixel: host byte 5 comes from 5 / 3 * 4 + 5 % 3 = 6. Going from
// 24 to 32 spreads the bytes out: host byte 6 comes from 6 / 4 * 3 + 6 % 4 = 5, and host byte 7 is
// kept.
const AdaptCase kAdaptCases[] = {
    {"24 from 24, wider host stride", 24, 24, 10, 12, false, [](int k) { return k < 10 ? k : -1; },
     [](int) { return -1; }},
    {"24 from 32 with alpha plane", 32, 24, 12, 10, true, [](int k) { return k < 9 ? k / 3 * 4 + k % 3 : -1; },
     [](int x) { return x * 4 + 3; }},
    {"24 from 32 without alpha plane", 32, 24, 12, 10, false, [](int k) { return k < 9 ? k / 3 * 4 + k % 3 : -1; },
     [](int) { return -1; }},
    {"32 from 32", 32, 32, 12, 12, true, [](int k) { return k; }, [](int) { return -1; }},
    {"32 from 24 keeps every fourth byte", 24, 32, 10, 12, true,
     [](int k) { return k % 4 == 3 ? -1 : k / 4 * 3 + k % 4; }, [](int) { return -1; }},
    {"8 from 24 writes nothing", 24, 8, 10, 12, true, [](int) { return -1; }, [](int) { return -1; }},
    {"24 from 8 writes nothing", 8, 24, 4, 10, true, [](int) { return -1; }, [](int) { return -1; }},
};

void PrintTo(const AdaptCase& c, std::ostream* os) { *os << c.name; }

class Adaptation : public testing::TestWithParam<AdaptCase> {};

TEST_P(Adaptation, WritesWhatTheDepthsCallFor) {
    const AdaptCase& c = GetParam();
    Raster source = Source(c.sourceBits, c.sourceStride);
    Raster host(kWidth, kHeight, c.hostStride, c.hostBits, kHostByte);
    Raster alpha(kWidth, kHeight, 4, 8, kHostByte);
    // Depth pairs that write nothing still report 1, so only the byte checks below tell them from
    // a real adaptation.
    ASSERT_EQ(Adapt(source.desc, host.desc, c.withAlpha ? &alpha.desc : nullptr), 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int k = 0; k < c.hostStride; ++k) {
            const int from = c.expect(k);
            ASSERT_EQ(host.bytes[y * c.hostStride + k], from < 0 ? kHostByte : SourceByte(y, from))
                << "row " << y << " byte " << k;
        }
        // The alpha stride is 4 for 3 pixels, so x = 3 is padding and must keep the host's byte.
        for (int x = 0; x < 4; ++x) {
            const int from = x < kWidth ? c.alphaFrom(x) : -1;
            ASSERT_EQ(alpha.bytes[y * 4 + x], from < 0 ? kHostByte : SourceByte(y, from)) << "alpha " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Adaptation, testing::ValuesIn(kAdaptCases));

// Each refusal has one cause: 2 columns for 3, a stride of 8 where 3 x 3 = 9 bytes are needed, and
// an alpha stride of 2 for 3 pixels. In the last one the host itself fits, so its unchanged bytes
// show that the alpha plane is checked before any pixel is written.
TEST(AdaptationRefusals, SmallerHostOrAlphaPlaneIsRefusedUntouched) {
    Raster source = Source(32, 12);
    Raster narrowHost(kWidth - 1, kHeight, 10, 24, kHostByte);
    EXPECT_EQ(Adapt(source.desc, narrowHost.desc, nullptr), 0);
    Raster shortStride(kWidth, kHeight, 8, 24, kHostByte);
    EXPECT_EQ(Adapt(source.desc, shortStride.desc, nullptr), 0);
    Raster host(kWidth, kHeight, 10, 24, kHostByte);
    Raster alpha(kWidth, kHeight, kWidth, 8, kHostByte);
    alpha.desc.stride = kWidth - 1;
    EXPECT_EQ(Adapt(source.desc, host.desc, &alpha.desc), 0);
    for (const Raster* r : {&narrowHost, &shortStride, &host, &alpha})
        EXPECT_EQ(r->bytes, std::vector<uint8_t>(r->bytes.size(), kHostByte));
    alpha.desc.bits = nullptr;  // a record without a plane drops the alpha bytes
    EXPECT_EQ(Adapt(source.desc, host.desc, &alpha.desc), 1);
}

TEST(AsIsCopy, OtherHostDepthsTakeRowsUpToTheShorterStride) {
    Raster source = Source(32, 12);
    Raster host(kWidth, kHeight, 14, 32, kHostByte);
    ASSERT_EQ(AsIsCopy(source.desc, host.desc), 1);
    for (int y = 0; y < kHeight; ++y)
        for (int k = 0; k < 14; ++k)
            ASSERT_EQ(host.bytes[y * 14 + k], k < 12 ? SourceByte(y, k) : kHostByte) << "row " << y << " byte " << k;
    Raster tight(kWidth, kHeight, 11, 32, kHostByte);
    EXPECT_EQ(AsIsCopy(source.desc, tight.desc), 0) << "rows of 12 bytes do not fit 11";

    // A host stride shorter than the source's, still holding the pixels: each row
    // takes the host's stride and nothing lands past it.
    Raster padded = Source(8, 6);
    Raster narrow(kWidth, kHeight, 4, 8, kHostByte);
    // Growing the vector may move its storage, so the descriptor is pointed at it again. Copying 6
    // source bytes into row 1 would start at byte 4 and reach bytes 8 and 9, inside the guard. The
    // same excess from row 0 could go unseen, because row 1 may be written over it.
    narrow.bytes.resize(narrow.bytes.size() + 4, kHostByte);  // guard after the last row
    narrow.desc.bits = narrow.bytes.data();
    ASSERT_EQ(AsIsCopy(padded.desc, narrow.desc), 1);
    for (int y = 0; y < kHeight; ++y)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(narrow.bytes[y * 4 + k], SourceByte(y, k)) << "row " << y << " byte " << k;
    for (size_t i = 8; i < narrow.bytes.size(); ++i) EXPECT_EQ(narrow.bytes[i], kHostByte) << "guard byte " << i;
}

}  // namespace
