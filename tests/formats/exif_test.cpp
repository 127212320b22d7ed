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

// The name doubles as the file name in the temporary folder and as the label in failure messages.
struct ExifCase {
    const char* name;
    std::vector<uint8_t> file;
};

// Open, then an EXIF-only read into the host's record.
imageio3::ExifRecord HandOut(const std::filesystem::path& path) {
    // Expectations are used rather than assertions because GoogleTest's fatal macros cannot stand
    // in a function that returns a value. When a step fails, the test goes on with the record as
    // it is, which starts out zeroed.
    imageio3::ImageIO io(nullptr, imageio3::Services::Default());
    imageio3::ExifRecord record{};
    EXPECT_GT(OpenHeader(io, path, 0).width, 0) << path;
    EXPECT_EQ(Read(io, 0, 2, nullptr, &record), 1) << path;
    return record;
}

TEST(ExifHandOut, EveryKindHandsOutItsBlock) {
    testsupport::TempDir dir;
    const Rgba pattern = Pattern(8, 6);
    const auto block = ExifBlock("Maker", "Model 9", 6);
    // The vector starts zeroed and only the four letters are copied in, so bytes 4 and 5 stay zero
    // and the block begins at byte 6.
    std::vector<uint8_t> prefixed(6 + block.size());  // "Exif\0\0" and the block
    std::memcpy(prefixed.data(), "Exif", 4);
    std::copy(block.begin(), block.end(), prefixed.begin() + 6);
    // WebP appears twice, with the bare block and with the prefixed one; both must give the same
    // make, model and orientation.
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
        const imageio3::ExifRecord record = HandOut(path);
        EXPECT_EQ(record.exifResult, 1) << c.name;
        // Copying the bytes into a real structure lets its fields be read without assuming how the
        // record's buffer is aligned or typed.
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
    // A missing block is not a failed read: HandOut still expects Read to return 1, and only
    // exifResult tells the two cases apart.
    for (const auto& c : {ExifCase{"plain.png", PngFile(pattern, PngKind::Rgba8)},
                          ExifCase{"plain.webp", WebpFile(pattern)}, ExifCase{"plain.heic", HeifFile({16, 12}, {})}}) {
        const auto path = dir / c.name;
        testsupport::WriteFile(path, c.file);
        EXPECT_EQ(HandOut(path).exifResult, 0) << c.name;
    }
}

// A phone's photo: its Exif item as the camera wrote it.
TEST(ExifHandOut, APhonesHeicPhoto) {
    // Read straight from the corpus, so this checks a block that ExifBlock did not lay out.
    const imageio3::ExifRecord record = HandOut(testsupport::CorpusDir() / "heif/pillow-heif/heif_special/xiaomi.heic");
    EXPECT_EQ(record.exifResult, 1);
    JPGEXIFINFO info;
    std::memcpy(&info, record.info, sizeof info);
    EXPECT_STREQ(info.make, "Xiaomi");
    EXPECT_STREQ(info.model, "M2012K11AG");
    EXPECT_STREQ(info.dateTime, "2023:04:27 19:44:18");
}

}  // namespace
