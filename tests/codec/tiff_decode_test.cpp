#include <gtest/gtest.h>

#include <cstring>

#include <tiffio.h>

#include "codec_output.h"
#include "codec_test_util.h"
#include "compare_rules.h"
#include "corpus_differences.h"
#include "icc_fixtures.h"
#include "png_io.h"
#include "stderr_capture.h"
#include "test_support.h"
#include "tiff_fixtures.h"

namespace codectest {
namespace {

using testsupport::CompareByRule;
using testsupport::CorpusDir;
using testsupport::DecodeBytes;
using testsupport::DecodeFile;
using testsupport::TempDir;

class TiffReference : public testing::TestWithParam<testsupport::CorpusEntry> {};

// The file's ICC profile (tag 34675), read by libtiff.
std::vector<uint8_t> ProfileOf(const std::filesystem::path& path) {
    TIFF* tiff = TIFFOpen(path.string().c_str(), "r");
    if (!tiff) return {};
    uint32_t size = 0;
    const uint8_t* data = nullptr;
    std::vector<uint8_t> profile;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &data) && data) profile.assign(data, data + size);
    TIFFClose(tiff);
    return profile;
}

// Or, where the reference decoder is at fault or truncates, the picture listed
// instead, within its tolerance.
TEST_P(TiffReference, MatchesTheReferenceExactly) {
    const testsupport::CorpusEntry& entry = GetParam();
    const testsupport::CorpusReference& ref = *entry.reference();
    const auto picture = DecodeFile(entry.file());
    ASSERT_TRUE(picture) << entry.path;
    EXPECT_EQ(picture->width(), ref.width);
    EXPECT_EQ(picture->height(), ref.height);
    EXPECT_EQ(picture->info.bmiHeader.biBitCount, 24);
    const auto* difference = testsupport::FindTiffDifference(entry.path);
    const auto png = difference ? testsupport::SharedDir() / difference->alternative : ref.png;
    const auto reference = testsupport::ReadPng(png);
    ASSERT_TRUE(reference) << png;
    if (testsupport::FindProfileDifference(entry.path)) {
        const auto converted = ConvertReference(*reference, ProfileOf(entry.file()));
        EXPECT_EQ(CompareByRule(*picture, converted, "jpeg"), "") << entry.path;
        return;
    }
    if (!difference) {
        EXPECT_EQ(CompareByRule(*picture, *reference, ref.compare), "") << entry.path;
        return;
    }
    const auto rgb = testsupport::ToRgb(*picture);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(testsupport::CompareWithin(*rgb, *reference, difference->tolerance), "") << entry.path;
}

INSTANTIATE_TEST_SUITE_P(Corpus, TiffReference, testing::ValuesIn(ReferencesFor("tiff", {"exact", "within1"})),
                         [](const auto& test) { return NameOf(test.param.file()); });

struct Sample {
    uint8_t colour[3];
    uint8_t alpha;
};

// A 2 x 2 RGBA TIFF with the given kind of alpha.
std::filesystem::path WriteRgba(const TempDir& dir, uint16_t alphaKind, const Sample (&pixels)[4]) {
    const auto path = dir / ("alpha" + std::to_string(alphaKind) + ".tif");
    TIFF* tiff = CreateTiff(path, 2, 2, 8, 4, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alphaKind);
    for (uint32_t row = 0; row < 2; ++row) {
        uint8_t line[8];
        for (int x = 0; x < 2; ++x) {
            std::memcpy(line + x * 4, pixels[row * 2 + x].colour, 3);
            line[x * 4 + 3] = pixels[row * 2 + x].alpha;
        }
        TIFFWriteScanline(tiff, line, row, 0);
    }
    TIFFClose(tiff);
    return path;
}

TEST(TiffDecode, DeliversStraightColoursAndTheAlphaPlane) {
    TempDir dir;
    // Opaque red, half-transparent orange, a quarter-opaque blue, transparent.
    const Sample straight[4] = {{{255, 0, 0}, 255}, {{255, 128, 0}, 128}, {{0, 0, 200}, 64}, {{10, 20, 30}, 0}};
    const Sample premultiplied[4] = {{{255, 0, 0}, 255}, {{128, 64, 0}, 128}, {{0, 0, 50}, 64}, {{0, 0, 0}, 0}};
    const struct {
        const char* name;
        uint16_t kind;
        const Sample (&stored)[4];
    } cases[] = {{"unassociated", EXTRASAMPLE_UNASSALPHA, straight}, {"associated", EXTRASAMPLE_ASSOCALPHA, premultiplied}};
    for (const auto& c : cases) {
        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->DecodeImage(WriteRgba(dir, c.kind, c.stored).string().c_str())) << c.name;
        const auto picture = testsupport::Collect(*codec);
        ASSERT_TRUE(picture) << c.name;
        ASSERT_EQ(picture->alpha.size(), 4u) << c.name;
        for (uint32_t i = 0; i < 3; ++i) {  // the transparent pixel's colour is a choice
            const auto bgr = picture->Bgr(i % 2, i / 2);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(bgr[2 - channel], straight[i].colour[channel], 2) << c.name << " pixel " << i;
            EXPECT_EQ(picture->alpha[i], straight[i].alpha) << c.name << " pixel " << i;
        }
        // The plane follows the row order of GetImgBitsBuffer.
        codec->SetTopDownBottomUp(1);
        EXPECT_EQ(codec->alphaPlane[0], straight[2].alpha) << c.name;
        EXPECT_EQ(codec->alphaPlane[2], straight[0].alpha) << c.name;
    }
    const auto opaque = DecodeFile(CorpusDir() / "tiff/image-rs/testsuite/mandrill.tiff");
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->alpha.empty());
}

TEST(TiffDecode, ResolutionBecomesPixelsPerMetre) {
    TempDir dir;
    const struct {
        float x;
        float y;
        int unit;  // 0: no unit tag (inch)
        int32_t xPpm;
        int32_t yPpm;
    } cases[] = {{300, 150, RESUNIT_INCH, 11811, 5906}, {100, 40, RESUNIT_CENTIMETER, 10000, 4000},
                 {72, 72, 0, 2835, 2835}, {72, 72, RESUNIT_NONE, 0, 0}};
    for (const auto& c : cases) {
        const auto path = dir / "resolution.tif";
        TIFF* tiff = CreateTiff(path, 1, 1, 8, 1, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, c.x);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, c.y);
        if (c.unit) TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, c.unit);
        uint8_t grey = 7;
        TIFFWriteScanline(tiff, &grey, 0, 0);
        TIFFClose(tiff);
        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->DecodeImageHeader(path.string().c_str()));
        BITMAPINFO info{};
        codec->GetBITMAPINFO(&info);
        EXPECT_EQ(info.bmiHeader.biXPelsPerMeter, c.xPpm) << c.x << " unit " << c.unit;
        EXPECT_EQ(info.bmiHeader.biYPelsPerMeter, c.yPpm) << c.y << " unit " << c.unit;
    }
}

TEST(TiffDecode, HeaderReadLeavesThePixelsAlone) {
    auto codec = CreateCodecImage();
    ASSERT_TRUE(codec->DecodeImageHeader((CorpusDir() / "tiff/image-rs/testsuite/mandrill.tiff").string().c_str()));
    BITMAPINFO info{};
    ASSERT_TRUE(codec->GetBITMAPINFO(&info));
    EXPECT_EQ(info.bmiHeader.biWidth, 512);
    EXPECT_EQ(info.bmiHeader.biHeight, 512);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 512u * 512 * 3);
    EXPECT_EQ(codec->GetImgBitsBufSize(), 0u);
    EXPECT_EQ(codec->alphaPlane, nullptr);
}

TEST(TiffDecode, RefusesPicturesTooLargeForTheDescriptor) {
    TempDir dir;
    const auto path = dir / "huge.tif";
    TIFF* tiff = CreateTiff(path, 70000, 70000, 1, 1, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    auto codec = CreateCodecImage();
    EXPECT_FALSE(codec->DecodeImageHeader(path.string().c_str()));
    EXPECT_FALSE(codec->DecodeImage(path.string().c_str()));
}

TEST(TiffDecode, FromMemoryByTypeOrContent) {
    const auto bytes = testsupport::ReadFile(CorpusDir() / "tiff/image-rs/testsuite/mandrill.tiff");
    const auto byType = DecodeBytes(bytes, imgcodec::kTypeTiff);
    const auto byContent = DecodeBytes(bytes);
    ASSERT_TRUE(byType);
    ASSERT_TRUE(byContent);
    EXPECT_EQ(byType->bits, byContent->bits);
    EXPECT_FALSE(DecodeBytes(bytes, imgcodec::kTypeJpeg));
    EXPECT_FALSE(DecodeBytes({bytes.begin(), bytes.begin() + 64}, imgcodec::kTypeTiff));
}

// Every damaged JPEG and TIFF of the corpus fails or decodes, quietly: neither
// a crash nor a word from the libraries on standard error.
TEST(CodecRobustness, DamagedFilesDecodeOrFailQuietly) {
    std::vector<std::filesystem::path> damaged;
    for (const char* format : {"jpeg", "tiff"})
        for (const auto& entry : testsupport::CorpusEntries(format))
            if (entry.category == "invalid" || entry.category == "crash") damaged.push_back(entry.file());
    ASSERT_GT(damaged.size(), 100u);
    testsupport::StderrCapture capture;
    size_t decoded = 0;
    for (const auto& path : damaged) {
        auto codec = CreateCodecImage();
        codec->DecodeImageHeader(path.string().c_str());
        if (codec->DecodeImage(path.string().c_str())) {
            ++decoded;
            BITMAPINFO info{};
            ASSERT_TRUE(codec->GetBITMAPINFO(&info)) << path;
            ASSERT_EQ(codec->GetImgBitsBufSize(), info.bmiHeader.biSizeImage) << path;
            std::vector<uint8_t> bits(codec->GetImgBitsBufSize());
            ASSERT_TRUE(codec->GetImgBitsBuffer(bits.data())) << path;
        }
        JPGEXIFINFO exif{};
        codec->DecodeExif(path.string().c_str(), &exif);
        codec->DecodeThumbnail(path.string().c_str());
    }
    EXPECT_EQ(capture.Finish(), "");
    RecordProperty("decoded", static_cast<int>(decoded));
}

}  // namespace
}  // namespace codectest
