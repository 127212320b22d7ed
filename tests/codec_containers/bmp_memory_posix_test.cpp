// What a BMP decode from a file holds of the file in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"
#include "resident_posix.h"
#include "test_support.h"

namespace containertest {
namespace {

using testsupport::Collect;
using testsupport::MappedResidentKilobytes;

// Stored rows are read in file order and their pages given back behind them
// (32-bit pixels are read twice, their alpha first); a second fetch reads them
// from the file again.
TEST(BmpDecodeMemory, TheFileIsNotHeldWholeBesideTheRows) {
    for (const uint16_t bitCount : {24, 32}) {
        SCOPED_TRACE(std::to_string(bitCount) + " bits");
        DibSpec spec;
        spec.width = 1600;
        spec.height = 1200;
        spec.bitCount = bitCount;
        if (bitCount == 32) {
            spec.compression = 6;  // BI_ALPHABITFIELDS
            spec.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        }
        spec.pixels.resize(size_t{1600} * 1200 * bitCount / 8);
        for (size_t i = 0; i < spec.pixels.size(); ++i) spec.pixels[i] = static_cast<uint8_t>(i * 7 + i / 4099);
        testsupport::TempDir dir;
        const auto path = dir / "big.bmp";
        testsupport::WriteFile(path, MakeBmp(spec));

        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
        const auto first = Collect(*codec);
        ASSERT_TRUE(first);
        EXPECT_LE(MappedResidentKilobytes(path), 512)
            << "of " << std::filesystem::file_size(path) / 1024 << " KiB";
        const auto again = Collect(*codec);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->bits, first->bits);
    }
}

}  // namespace
}  // namespace containertest
