/*
 * Checks that the codec recognises a container by its content, whatever the file is called, and
 * that an explicit type which does not fit is refused. Samples supplies one tiny valid picture per
 * format, and the tests decode these from memory or through files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "test_support.h"

namespace containertest {
namespace {

struct Sample {
    const char* name;
    Bytes bytes;
    uint32_t type;
};

std::vector<Sample> Samples() {
    DibSpec dib;
    dib.width = 1;
    dib.height = 1;
    dib.bitCount = 24;
    dib.pixels = {1, 2, 3, 0};
    DibSpec icon = dib;
    icon.height = 2;
    icon.pixels.insert(icon.pixels.end(), 4, 0);
    const GifFrame frame{0, 0, 1, 1, false, NO_TRANSPARENT_COLOR, {1}};
    // The BMP has to stay first, because the large file test takes it with front().
    return {
        {"bmp", MakeBmp(dib), imgcodec::kTypeBmp},
        {"ico", MakeIco({{1, 1, 24, MakeDib(icon)}}), imgcodec::kTypeIco},
        {"gif", MakeGif(1, 1, {{0, 0, 0}, {9, 9, 9}}, 0, frame), imgcodec::kTypeGif},
        {"wmf", Metafile().RedSquare().Plain(), imgcodec::kTypeWmf},
    };
}

TEST(ContainerRecognition, ContentDecidesWhateverTheExtensionSays) {
    testsupport::TempDir folder;
    for (const auto& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        EXPECT_TRUE(DecodeBytes(sample.bytes, imgcodec::kTypeAuto));
        EXPECT_TRUE(DecodeBytes(sample.bytes, sample.type));
        // No sample is a TIFF, so the extension is wrong for each of them.
        const auto path = folder / (std::string(sample.name) + ".tif");
        testsupport::WriteFile(path, sample.bytes);
        auto codec = CreateCodecImage(0);
        EXPECT_TRUE(codec->DecodeImage(path.string().c_str()));
    }
}

TEST(ContainerRecognition, AnExplicitTypeMustMatchTheContent) {
    const auto samples = Samples();
    for (const auto& bytes : samples)
        for (const auto& type : samples) {
            if (&bytes == &type) continue;
            SCOPED_TRACE(std::string(bytes.name) + " as " + type.name);
            EXPECT_FALSE(DecodeBytes(bytes.bytes, type.type));
        }
}

// A file is decoded whole or not at all: one the address space cannot hold (past
// 4 GiB on a 32-bit target) is refused, not read as if its first bytes were all of it.
TEST(CodecFile, IsReadWholeOrNotAtAll) {
    testsupport::TempDir folder;
    const auto path = folder / "large.bmp";
    const Bytes bmp = Samples().front().bytes;
    testsupport::WriteFile(path, bmp);
    // Cut to 32 bits, this length is exactly the BMP's own 58 bytes. A reader that lost the upper
    // bits would see a complete picture and decode it where a 32-bit target is expected to refuse.
    std::filesystem::resize_file(path, (uintmax_t{1} << 32) + bmp.size());  // sparse: no disk taken
    auto codec = CreateCodecImage(0);
    EXPECT_EQ(codec->DecodeImage(path.string().c_str()) != 0, sizeof(size_t) > 4);
}

}  // namespace
}  // namespace containertest
