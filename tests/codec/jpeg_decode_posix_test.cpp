// What a JPEG decode from a file holds of the file in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "codec_test_util.h"
#include "resident_posix.h"
#include "test_support.h"

namespace codectest {
namespace {

using testsupport::MappedResidentKilobytes;

// Rows of the picture as the codec delivers them, top row first.
std::vector<uint8_t> Fetch(CodecImage& codec) {
    std::vector<uint8_t> rows(codec.GetImgBitsBufSize());
    if (rows.empty() || !codec.GetImgBitsBuffer(rows.data())) return {};
    return rows;
}

// The file stays mapped from the decode to the fetch, but the pages libjpeg has
// read past are given back as the rows come, and come back from the file for a
// second fetch.
TEST(JpegDecodeMemory, TheFileIsNotHeldWholeBesideTheRows) {
    Dib noise = MakePattern(1600, 1200);
    std::mt19937 random(7);
    for (auto& byte : noise.bits) byte = static_cast<uint8_t>(random());
    auto encoder = CreateCodecImage();
    encoder->jpegQuality = 95;
    testsupport::TempDir dir;
    const auto path = dir / "noise.jpg";
    ASSERT_TRUE(Encode(*encoder, path, noise));
    const auto fileKilobytes = static_cast<long>(std::filesystem::file_size(path) / 1024);
    ASSERT_GT(fileKilobytes, 2048);

    auto codec = CreateCodecImage();
    ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
    const auto first = Fetch(*codec);
    ASSERT_FALSE(first.empty());
    const long resident = MappedResidentKilobytes(path);
    EXPECT_LE(resident, 512) << "of " << fileKilobytes << " KiB";
    EXPECT_EQ(Fetch(*codec), first);
    codec.reset();
    EXPECT_EQ(MappedResidentKilobytes(path), 0);
}

}  // namespace
}  // namespace codectest
