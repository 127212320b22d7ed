// A JPEG whose frame header claims more blocks than its first scan has bits is
// refused at the header read; a file cut short, or one coded more densely than
// a bit a block, still decodes.
#include <gtest/gtest.h>

#include <algorithm>

#include "codec_output.h"
#include "codec_test_util.h"
#include "jpeg_fixtures.h"
#include "test_support.h"

namespace codectest {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes up to and including the first scan's header, and `scanBytes` of its data.
Bytes CutInScan(const Bytes& jpeg, size_t scanBytes) {
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            const size_t data = i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
            return Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(std::min(jpeg.size(), data + scanBytes)));
        }
    return {};
}

std::optional<BITMAPINFOHEADER> HeaderOf(const Bytes& jpeg) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "claim.jpg", jpeg);
    return testsupport::DecodeHeader(dir / "claim.jpg");
}

TEST(JpegClaims, AFrameItsScanCannotHoldIsRefusedAtTheHeader) {
    Dib dib = MakePattern(64, 48);
    const Bytes sequential = EncodeJpegInMemory(dib);
    ASSERT_FALSE(sequential.empty());
    const struct {
        const char* name;
        Bytes jpeg;
    } cases[] = {
        {"sequential", ClaimingSize(sequential, 20000, 20000)},
        {"progressive", ClaimingSize(Recode(sequential, {true, false, 0, {}}), 20000, 20000)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.jpeg.empty()) << c.name;
        EXPECT_FALSE(HeaderOf(c.jpeg)) << c.name;
        EXPECT_FALSE(testsupport::DecodeBytes(c.jpeg)) << c.name;
    }
}

TEST(JpegClaims, AFileCutShortInItsScanStillDecodes) {
    Dib dib = MakePattern(64, 48);
    const Bytes whole = EncodeJpegInMemory(dib);
    const Bytes cut = CutInScan(whole, 200);
    ASSERT_LT(cut.size(), whole.size());
    const auto header = HeaderOf(cut);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, 64);
    const auto picture = testsupport::DecodeBytes(cut);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->height(), 48);
}

// Arithmetic coding codes a run of empty blocks in far less than a bit each.
TEST(JpegClaims, ArithmeticCodingIsNotHeldToABitABlock) {
    constexpr uint32_t kSide = 2048;
    Dib dib = MakePattern(kSide, kSide);
    std::fill(dib.bits.begin(), dib.bits.end(), uint8_t{128});
    const Bytes arithmetic = Recode(EncodeJpegInMemory(dib), {false, true, 0, {}});
    constexpr size_t kLumaBlocks = (kSide / 8) * (kSide / 8);
    ASSERT_LT(arithmetic.size() * 8, kLumaBlocks) << "the fixture must code a block in less than a bit";
    const auto header = HeaderOf(arithmetic);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, static_cast<int32_t>(kSide));
    EXPECT_TRUE(testsupport::DecodeBytes(arithmetic));
}

}  // namespace
}  // namespace codectest
