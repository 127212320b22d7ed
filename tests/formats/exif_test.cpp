// The EXIF record that a read hands out, from each new kind's EXIF block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "component_calls.h"
#include "fixtures.h"
#include "imageio3/exif_info.h"
#include "test_support.h"

namespace {

using namespace formatstest;

struct ExifCase {
    const char* name;
    std::vector<uint8_t> file;
};

TEST(ExifHandOut, EveryKindHandsOutItsBlock) {
    testsupport::TempDir dir;
    const Rgba pattern = Pattern(8, 6);
    const auto block = ExifBlock("Maker", "Model 9", 6);
    std::vector<uint8_t> prefixed(6 + block.size());  // "Exif\0\0" and the block
    std::memcpy(prefixed.data(), "Exif", 4);
    std::copy(block.begin(), block.end(), prefixed.begin() + 6);
    const ExifCase cases[] = {
        {"picture.png", PngFile(pattern, PngKind::Rgba8, block)},
        {"picture.webp", WebpFile(pattern, block)},
        {"prefixed.webp", WebpFile(pattern, prefixed)},
        {"picture.heic", HeifFile({16, 12}, {}, block)},
        {"picture.avif", HeifFile({16, 12}, {}, block, Coding::Av1)},
    };
    for (const auto& c : cases) {
        const auto path = dir / c.name;
        testsupport::WriteFile(path, c.file);
        imageio3::ImageIO io(nullptr, imageio3::Services::Default());
        ASSERT_GT(OpenHeader(io, path, 0).width, 0) << c.name;
        imageio3::ExifRecord record{};
        ASSERT_EQ(Read(io, 0, 2, nullptr, &record), 1) << c.name;
        EXPECT_EQ(record.exifResult, 1) << c.name;
        JPGEXIFINFO info;
        std::memcpy(&info, record.info, sizeof info);
        EXPECT_STREQ(info.make, "Maker") << c.name;
        EXPECT_STREQ(info.model, "Model 9") << c.name;
        EXPECT_EQ(info.orientation, 6) << c.name;
    }
}

TEST(ExifHandOut, AFileWithoutABlockHasNone) {
    testsupport::TempDir dir;
    const Rgba pattern = Pattern(8, 6);
    for (const auto& c : {ExifCase{"plain.png", PngFile(pattern, PngKind::Rgba8)},
                          ExifCase{"plain.webp", WebpFile(pattern)}, ExifCase{"plain.heic", HeifFile({16, 12}, {})}}) {
        const auto path = dir / c.name;
        testsupport::WriteFile(path, c.file);
        imageio3::ImageIO io(nullptr, imageio3::Services::Default());
        ASSERT_GT(OpenHeader(io, path, 0).width, 0) << c.name;
        imageio3::ExifRecord record{};
        ASSERT_EQ(Read(io, 0, 2, nullptr, &record), 1) << c.name;
        EXPECT_EQ(record.exifResult, 0) << c.name;
    }
}

// A phone's photo: its Exif item as the camera wrote it.
TEST(ExifHandOut, APhonesHeicPhoto) {
    imageio3::ImageIO io(nullptr, imageio3::Services::Default());
    ASSERT_GT(OpenHeader(io, testsupport::CorpusDir() / "heif/pillow-heif/heif_special/xiaomi.heic", 0).width, 0);
    imageio3::ExifRecord record{};
    ASSERT_EQ(Read(io, 0, 2, nullptr, &record), 1);
    EXPECT_EQ(record.exifResult, 1);
    JPGEXIFINFO info;
    std::memcpy(&info, record.info, sizeof info);
    EXPECT_STRNE(info.make, "");
    EXPECT_NE(info.dateTime[0], 0);
}

}  // namespace
