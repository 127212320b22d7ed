// A codec object keeps the file it last read by path: one picture's header,
// thumbnail, EXIF record and pixels come from one mapping and one header read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codec_test_util.h"
#include "png_io.h"
#include "test_support.h"

namespace codectest {
namespace {

// The file work done since the object was made.
class Work {
public:
    CodecFileWork Since() const {
        const CodecFileWork now = ReadCodecFileWork();
        return {now.mappings - start_.mappings, now.headerReads - start_.headerReads, now.decodes - start_.decodes,
                now.mappedNow - start_.mappedNow};
    }

private:
    CodecFileWork start_ = ReadCodecFileWork();
};

void ExpectWork(const CodecFileWork& work, uint64_t mappings, uint64_t headerReads, uint64_t decodes) {
    EXPECT_EQ(work.mappings, mappings);
    EXPECT_EQ(work.headerReads, headerReads);
    EXPECT_EQ(work.decodes, decodes);
}

TEST(CodecKeptFile, OnePictureIsMappedAndItsHeaderReadOnce) {
    testsupport::TempDir dir;
    const std::string a = (dir / "a.jpg").string();
    const std::string b = (dir / "b.jpg").string();
    Dib dib = MakePattern(64, 48);
    auto codec = CreateCodecImage();
    ASSERT_TRUE(Encode(*codec, a, dib));
    ASSERT_TRUE(Encode(*codec, b, dib));

    const Work work;
    ASSERT_TRUE(codec->DecodeImageHeader(a.c_str()));
    EXPECT_FALSE(codec->DecodeThumbnail(a.c_str()));
    JPGEXIFINFO exif{};
    codec->DecodeExif(a.c_str(), &exif);
    ASSERT_TRUE(codec->DecodeImageHeader(a.c_str()));
    ASSERT_TRUE(codec->SetDecodeSizeHint(16, 12));
    ASSERT_TRUE(codec->DecodeImage(a.c_str()));
    std::vector<uint8_t> rows(codec->GetImgBitsBufSize());
    ASSERT_TRUE(codec->GetImgBitsBuffer(rows.data()));
    ExpectWork(work.Since(), 1, 1, 1);

    ASSERT_TRUE(codec->DecodeImageHeader(b.c_str()));
    ASSERT_TRUE(codec->DecodeImageHeader(a.c_str()));
    ExpectWork(work.Since(), 3, 3, 1);  // one file is kept, the last
    codec->Destroy();
    ASSERT_TRUE(codec->DecodeImageHeader(a.c_str()));
    ExpectWork(work.Since(), 4, 4, 1);
}

TEST(CodecKeptFile, AHeaderThatCannotBeReadIsReadOnce) {
    testsupport::TempDir dir;
    const std::string path = (dir / "a.jpg").string();
    testsupport::WriteFile(path, {0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    auto codec = CreateCodecImage();
    const Work work;
    EXPECT_FALSE(codec->DecodeImageHeader(path.c_str()));
    EXPECT_FALSE(codec->DecodeThumbnail(path.c_str()));
    EXPECT_FALSE(codec->DecodeImageHeader(path.c_str()));
    ExpectWork(work.Since(), 1, 1, 0);
}

// A picture decoded whole into the object's own buffer needs its file no more, and
// the pages the decode read would stay resident beside the pixels; a JPEG, decoded
// when its pixels are fetched, keeps its file while the object lives.
TEST(CodecKeptFile, AWholeDecodeIntoTheObjectsOwnBufferLetsTheFileGo) {
    testsupport::TempDir dir;
    const std::string png = (dir / "a.png").string();
    const std::string jpeg = (dir / "a.jpg").string();
    testsupport::PngImage picture{64, 48, 3, std::vector<uint8_t>(64 * 48 * 3, 90)};
    ASSERT_TRUE(testsupport::WritePng(png, picture));
    Dib dib = MakePattern(64, 48);
    ASSERT_TRUE(Encode(*CreateCodecImage(), jpeg, dib));
    for (const auto& [path, fetchedFromTheFile] : {std::pair{png, false}, std::pair{jpeg, true}}) {
        auto codec = CreateCodecImage();
        const Work work;
        ASSERT_TRUE(codec->DecodeImageHeader(path.c_str())) << path;
        EXPECT_EQ(work.Since().mappedNow, 1u) << path;
        ASSERT_TRUE(codec->DecodeImage(path.c_str())) << path;
        std::vector<uint8_t> rows(codec->GetImgBitsBufSize());
        ASSERT_TRUE(codec->GetImgBitsBuffer(rows.data())) << path;
        EXPECT_EQ(work.Since().mappedNow, fetchedFromTheFile ? 1u : 0u) << path;
        EXPECT_EQ(work.Since().mappings, 1u) << path;
        codec.reset();
        EXPECT_EQ(work.Since().mappedNow, 0u) << path;
    }
}

}  // namespace
}  // namespace codectest
