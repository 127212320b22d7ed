/*
 * Decodes JPEG files through the codec object and checks pixels, header fields and refusals.
 * Corpus files are decoded from their paths, while recoded, damaged or synthetic ones are decoded
 * from memory or from a temporary file. Pictures are held against a reference PNG under a named
 * comparison rule, against another decode byte for byte, or against values worked out by hand. The
 * tests that use the codec directly decode first and fetch afterwards, since a header read alone
 * leaves no rows to fetch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "codec_output.h"
#include "codec_test_util.h"
#include "compare_rules.h"
#include "corpus_differences.h"
#include "icc_fixtures.h"
#include "jpeg_fixtures.h"
#include "png_io.h"
#include "test_support.h"

namespace codectest {
namespace {

using testsupport::CodecOutput;
using testsupport::CompareByRule;
using testsupport::CorpusDir;
using testsupport::DecodeBytes;
using testsupport::DecodeFile;
using testsupport::ReadFile;

// The test body dereferences entry.reference(), so the suite may only be given corpus entries that
// have a reference.
class JpegReference : public testing::TestWithParam<testsupport::CorpusEntry> {};

TEST_P(JpegReference, MatchesTheReferenceDecode) {
    const testsupport::CorpusEntry& entry = GetParam();
    const testsupport::CorpusReference& ref = *entry.reference();
    const auto picture = DecodeFile(entry.file());
    ASSERT_TRUE(picture) << entry.path;
    EXPECT_EQ(picture->width(), ref.width);
    EXPECT_EQ(picture->height(), ref.height);
    const auto reference = testsupport::ReadPng(ref.png);
    ASSERT_TRUE(reference) << ref.png;
    // The reference PNG holds pixels without colour management. For the listed files it is first
    // converted through the picture's own embedded profile, and the return keeps the unconverted
    // comparison below from running as well.
    if (testsupport::FindProfileDifference(entry.path)) {
        const auto converted = ConvertReference(*reference, IccProfileOf(testsupport::ReadFile(entry.file())));
        EXPECT_EQ(CompareByRule(*picture, converted, ref.compare), "") << entry.path;
        return;
    }
    EXPECT_EQ(CompareByRule(*picture, *reference, ref.compare), "") << entry.path;
}

// The list names the comparison rules whose references belong here, and each entry carries its own
// rule into the test as ref.compare. GoogleTest needs the names made from the files to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Corpus, JpegReference,
                         testing::ValuesIn(ReferencesFor("jpeg", {"jpeg", "blockmean8", "loose"})),
                         [](const auto& test) { return NameOf(test.param.file()); });

// A width of 33 is chosen because it forces padding: 33 pixels of 3 bytes are 99 bytes, rounded up
// to a multiple of four gives a stride of 100, so byte 99 of each row is padding.
TEST(JpegDecode, DeliversTopDownDibRowsWithZeroPadding) {
    auto codec = CreateCodecImage();
    const auto path = CorpusDir() / "jpeg/jpeg-decoder/reftest/mozilla/jpg-size-33x33.jpg";
    ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
    BITMAPINFO info{};
    ASSERT_TRUE(codec->GetBITMAPINFO(&info));
    const auto& h = info.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 33);
    // The height stays positive although the rows arrive top row first, so callers cannot read the
    // row order from its sign.
    EXPECT_EQ(h.biHeight, 33);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 100u * 33);
    EXPECT_EQ(codec->GetImgBitsBufSize(), 100u * 33);
    EXPECT_EQ(codec->alphaPlane, nullptr);

    const auto topDown = testsupport::Collect(*codec);
    ASSERT_TRUE(topDown);
    for (uint32_t y = 0; y < 33; ++y) EXPECT_EQ(topDown->bits[y * 100 + 99], 0) << "row " << y;
    // The order can be changed after the decode, and the same codec then delivers its rows again.
    // The first row fetched must now be the picture's last, which starts at 32 * 100 = 3200 in the
    // top-down copy.
    ASSERT_TRUE(codec->SetTopDownBottomUp(1));
    std::vector<uint8_t> bottomUp(codec->GetImgBitsBufSize());
    ASSERT_TRUE(codec->GetImgBitsBuffer(bottomUp.data()));
    EXPECT_EQ(std::memcmp(bottomUp.data(), topDown->bits.data() + 32 * 100, 100), 0);
}

TEST(JpegDecode, GreyPicturesComeOutAsEqualBgrChannels) {
    const auto picture = DecodeFile(CorpusDir() / "jpeg/go/video-005.gray.jpeg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->info.bmiHeader.biBitCount, 24);
    // A decode that came out as one flat colour would also have equal channels, so at least one
    // pixel must differ from the top left one.
    bool varied = false;
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
            const auto p = picture->Bgr(x, y);
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << ", " << y;
            varied = varied || p[0] != picture->Bgr(0, 0)[0];
        }
    EXPECT_TRUE(varied);
}

// Every coding mode of the same coefficients decodes to the same pixels.
TEST(JpegDecode, ProgressiveArithmeticAndRestartCodingsDecodeAlike) {
    const auto original = ReadFile(CorpusDir() / "jpeg/libjpeg-turbo/testorig.jpg");
    const auto baseline = DecodeBytes(original);
    ASSERT_TRUE(baseline);
    // Recoding changes only how the coefficients are coded, so the rows must match exactly and no
    // tolerance rule is used. The initialisers give, in order, progressive, arithmetic, the
    // restart interval in MCUs and the scan list.
    const struct {
        const char* name;
        Recoding recoding;
    } cases[] = {
        {"progressive", {true, false, 0, {}}},
        {"arithmetic", {false, true, 0, {}}},
        {"arithmetic progressive", {true, true, 0, {}}},
        {"restart every MCU", {false, false, 1, {}}},
        {"arithmetic with restarts", {false, true, 3, {}}},
        {"one scan per coefficient", {false, false, 0, ManyScans(1)}},
    };
    for (const auto& c : cases) {
        const auto recoded = DecodeBytes(Recode(original, c.recoding), imgcodec::kTypeJpeg);
        ASSERT_TRUE(recoded) << c.name;
        EXPECT_EQ(recoded->bits, baseline->bits) << c.name;
    }
}

// The counterpart of the "one scan per coefficient" case above: ManyScans(1) must decode and
// ManyScans(3) must not, so a change to the scan limit has to stay between the two.
TEST(JpegDecode, RefusesMoreScansThanAnyRealFileHas) {
    const auto original = ReadFile(CorpusDir() / "jpeg/libjpeg-turbo/testorig.jpg");
    const auto recoded = Recode(original, {false, false, 0, ManyScans(3)});
    EXPECT_FALSE(DecodeBytes(recoded));
}

// Inks run from 0 for none to 255 for full, and the expected colour lists blue first, so full
// cyan, which removes red, is {255, 255, 0}.
struct InkCase {
    const char* name;
    std::array<uint8_t, 4> inks;  // C, M, Y, K
    std::array<int, 3> bgr;
};

// Solid patches of known inks: the conversion must honour the Adobe inversion.
TEST(JpegDecode, CmykAndYcckConvertToBgr) {
    // Each channel is what its own ink leaves multiplied by what black leaves. In the last patch,
    // ink 128 leaves 127: blue and green lose only to black and stay at 127, while red loses to
    // cyan and black, 127 * 127 / 255 = 63.
    const InkCase patches[] = {
        {"paper", {0, 0, 0, 0}, {255, 255, 255}},
        {"cyan", {255, 0, 0, 0}, {255, 255, 0}},
        {"magenta", {0, 255, 0, 0}, {255, 0, 255}},
        {"yellow", {0, 0, 255, 0}, {0, 255, 255}},
        {"black", {0, 0, 0, 255}, {0, 0, 0}},
        {"half black on half cyan", {128, 0, 0, 128}, {127, 127, 63}},
    };
    constexpr uint32_t kSide = 16;
    // The same inks are stored as CMYK without the Adobe marker, as CMYK with it and as YCCK with
    // it, and all three must give the same colour.
    for (const auto& patch : patches)
        for (const auto& [stored, adobe] :
             {std::pair{JCS_CMYK, false}, std::pair{JCS_CMYK, true}, std::pair{JCS_YCCK, true}}) {
            std::vector<uint8_t> inks;
            for (uint32_t i = 0; i < kSide * kSide; ++i) inks.insert(inks.end(), patch.inks.begin(), patch.inks.end());
            const auto picture = DecodeBytes(EncodeInks(kSide, kSide, inks, adobe, stored));
            ASSERT_TRUE(picture) << patch.name;
            // One pixel is enough for a solid patch. The tolerance of 3 leaves room for the
            // rounding of lossy coding and of the YCCK conversion.
            const auto centre = picture->Bgr(kSide / 2, kSide / 2);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(centre[c], patch.bgr[c], 3)
                    << patch.name << (stored == JCS_YCCK ? " YCCK" : adobe ? " Adobe CMYK" : " CMYK") << " channel " << c;
        }
}

// Without its quantisation tables the file cannot be decoded, yet its header
// reads: the header read stops before any decoding.
TEST(JpegDecode, HeaderReadDescribesWithoutDecoding) {
    const auto path = CorpusDir() / "jpeg/libjpeg-turbo/testorig.jpg";
    const auto bytes = ReadFile(path);
    std::vector<uint8_t> withoutTables(bytes.begin(), bytes.begin() + 2);
    // Walks the segments after SOI and copies all but the quantisation tables (marker 0xDB). A
    // segment's length is big-endian and counts its own two bytes but not the marker, so a length
    // of 67 moves the walk on by 69. The walk must stop at the scan header (0xDA), because the
    // coded data after it carries no length; the rest of the file is copied whole there.
    for (size_t at = 2; at + 4 <= bytes.size();) {
        const size_t length = size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        const bool scan = bytes[at + 1] == 0xDA;
        if (bytes[at + 1] != 0xDB) withoutTables.insert(withoutTables.end(), bytes.begin() + at, scan ? bytes.end() : bytes.begin() + at + 2 + length);
        if (scan) break;
        at += 2 + length;
    }
    testsupport::TempDir dir;
    const auto stripped = dir / "no-tables.jpg";
    testsupport::WriteFile(stripped, withoutTables);

    for (const auto& file : {path, stripped}) {
        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->DecodeImageHeader(file.string().c_str())) << file;
        BITMAPINFO info{};
        ASSERT_TRUE(codec->GetBITMAPINFO(&info));
        EXPECT_EQ(info.bmiHeader.biWidth, 227);
        EXPECT_EQ(info.bmiHeader.biHeight, 149);
        EXPECT_EQ(info.bmiHeader.biBitCount, 24);
        // A row of 227 pixels is 681 bytes, padded to 684.
        EXPECT_EQ(info.bmiHeader.biSizeImage, 684u * 149);
        // After a header read the descriptor is filled but no rows exist: the buffer size is zero
        // and a fetch fails, so the small buffer is never meant to receive a picture.
        EXPECT_EQ(codec->GetImgBitsBufSize(), 0u);
        uint8_t buffer[16];
        EXPECT_FALSE(codec->GetImgBitsBuffer(buffer));
    }
    auto codec = CreateCodecImage();
    // Shows that the stripped file really is undecodable, without which the header reads above
    // would prove nothing.
    EXPECT_FALSE(codec->DecodeImage(stripped.string().c_str()));
}

// The refusal must come at the header read already, before a caller sizes anything from the
// descriptor, and again when the same codec is asked for a full decode.
TEST(JpegDecode, RefusesPicturesTooLargeForTheDescriptor) {
    for (const char* name : {"jpeg/gdk-pixbuf/issue205.jpg",
                             "jpeg/jpeg-decoder/crashtest/imagetestsuite/6903d4538fd33c8fd0ded32cb30d618e.jpg"}) {
        auto codec = CreateCodecImage();
        EXPECT_FALSE(codec->DecodeImageHeader((CorpusDir() / name).string().c_str())) << name;
        EXPECT_FALSE(codec->DecodeImage((CorpusDir() / name).string().c_str())) << name;
    }
}

TEST(JpegDecode, DamagedFilesFailCleanly) {
    const auto bytes = ReadFile(CorpusDir() / "jpeg/libjpeg-turbo/testorig.jpg");
    // A start of image and the first byte of a marker, followed by a fixed sequence. As 37 is odd,
    // the sequence runs through all 256 byte values before it repeats, so 0xFF bytes turn up in it
    // too.
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF};
    for (int i = 0; i < 500; ++i) garbage.push_back(static_cast<uint8_t>(i * 37 + 11));
    const std::vector<uint8_t> cases[] = {
        {bytes.begin(), bytes.begin() + 20},   // inside the first segment
        {bytes.begin(), bytes.begin() + 300},  // before the frame header ends
        garbage,
        {0xFF, 0xD8, 0xFF},
    };
    for (const auto& data : cases) {
        // Tried both without a type and with JPEG named, so that the refusal does not hang on how
        // the type was found.
        EXPECT_FALSE(DecodeBytes(data)) << data.size() << " bytes";
        EXPECT_FALSE(DecodeBytes(data, imgcodec::kTypeJpeg)) << data.size() << " bytes";
    }
}

// libjpeg recovers from data that ends early and fills the rest; so does the codec.
TEST(JpegDecode, TruncatedScanDataStillDecodesLikeDjpeg) {
    const auto picture = DecodeFile(CorpusDir() / "jpeg/wuffs/peacock.default.truncated.jpeg");
    ASSERT_TRUE(picture);
    const auto reference = testsupport::ReadPng(CorpusDir() / "jpeg/wuffs/peacock.default.truncated.decoded-by-djpeg.png");
    ASSERT_TRUE(reference);
    EXPECT_EQ(CompareByRule(*picture, *reference, "jpeg"), "");
}

// The descriptor counts pixels per metre: 72 dpi is 72 / 0.0254 = 2834.6, rounded to 2835, and 200
// dpi gives 7874. The first file's 100 and 200 stand for 1 and 2 dots per centimetre, and being
// unequal they would show swapped axes. A file that states no resolution gives 0. The header read
// alone must supply these values.
TEST(JpegDecode, ResolutionComesFromJfifElseExif) {
    const struct {
        const char* file;
        int32_t x;
        int32_t y;
    } cases[] = {
        {"jpeg/pillow/jfif_unit_cm.jpg", 100, 200},                  // JFIF, dots per centimetre
        {"jpeg/jpeg-decoder/reftest/mozilla/jpg-size-1x1.jpg", 2835, 2835},  // JFIF, 72 dpi
        {"jpeg/pillow/exif-72dpi-int.jpg", 2835, 2835},              // JFIF aspect only; EXIF 72 as an integer
        {"jpeg/pillow/photoshop-200dpi.jpg", 7874, 7874},            // EXIF only
        {"jpeg/pillow/no-dpi-in-exif.jpg", 0, 0},
    };
    for (const auto& c : cases) {
        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->DecodeImageHeader((CorpusDir() / c.file).string().c_str())) << c.file;
        BITMAPINFO info{};
        codec->GetBITMAPINFO(&info);
        EXPECT_EQ(info.bmiHeader.biXPelsPerMeter, c.x) << c.file;
        EXPECT_EQ(info.bmiHeader.biYPelsPerMeter, c.y) << c.file;
    }
}

}  // namespace
}  // namespace codectest
