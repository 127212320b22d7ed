// Reduced decoding through SetDecodeSizeHint: the scale a hint chooses, how long
// a hint lasts, and the reduced pixels against libjpeg's own scaled decode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "codec_output.h"
#include "codec_test_util.h"
#include "jpeg_fixtures.h"
#include "test_support.h"

namespace codectest {
namespace {

using testsupport::CorpusDir;
using testsupport::ReadFile;
using testsupport::Collect;
using testsupport::CodecOutput;
using testsupport::DecodeFile;

struct Size {
    int32_t width;
    int32_t height;
};

// The pattern picture written as a file in the format of the name's extension.
std::filesystem::path WritePicture(const testsupport::TempDir& dir, const std::string& name, uint32_t width,
                                   uint32_t height, int32_t pelsPerMeter = 0) {
    // Both resolutions get the same value; 0 serves the tests that do not look at the print size.
    const Dib dib = MakePattern(width, height, pelsPerMeter, pelsPerMeter);
    const auto path = dir / name;
    auto codec = CreateCodecImage();
    // A failed write is reported with the file name but does not stop the test, since ASSERT
    // cannot return from a function that has a result.
    EXPECT_TRUE(codec->EncodeImage(path.string().c_str(), &dib.info, dib.bits.data())) << name;
    return path;
}

Size Described(CodecImage& codec) {
    BITMAPINFO info{};
    // A codec with no picture to describe gives 0 x 0, which differs from the sizes these tests
    // expect, so the comparison fails visibly.
    if (!codec.GetBITMAPINFO(&info)) return {0, 0};
    return {info.bmiHeader.biWidth, info.bmiHeader.biHeight};
}

// Needed by EXPECT_EQ on Size; the stream operator below makes a failure print as 101 x 76 and not
// as raw bytes.
bool operator==(Size a, Size b) { return a.width == b.width && a.height == b.height; }
std::ostream& operator<<(std::ostream& out, Size s) { return out << s.width << " x " << s.height; }

// A hint is tried in both orientations, and the smallest picture that is large enough on both
// sides in one of them is taken. For 803 x 601, the hint 101 x 77 misses 1/8 by one row and moves
// on to 201 x 151, while 76 x 101 is met by 101 x 76 once turned. A hint that 402 x 301 cannot
// reach gives the whole picture, not an enlarged one.
TEST(ReducedDecode, TakesTheSmallestScaleThatStillReachesTheHintEitherWayRound) {
    testsupport::TempDir dir;
    const auto landscape = WritePicture(dir, "landscape.jpg", 803, 601);
    const auto portrait = WritePicture(dir, "portrait.jpg", 601, 803);
    struct Case {
        const char* name;
        // Refers to landscape or portrait above, which outlive the table.
        const std::filesystem::path& picture;
        Size hint;
        Size expected;
    };
    // 803 x 601 decodes as 101 x 76 at 1/8, 201 x 151 at 1/4 and 402 x 301 at 1/2.
    const Case cases[] = {
        {"exactly one eighth", landscape, {101, 76}, {101, 76}},
        {"one eighth turned", landscape, {76, 101}, {101, 76}},
        {"one pixel", landscape, {1, 1}, {101, 76}},
        {"one column more", landscape, {102, 76}, {201, 151}},
        {"one row more", landscape, {101, 77}, {201, 151}},
        {"a quarter turned", landscape, {151, 201}, {201, 151}},
        {"between a quarter and a half", landscape, {300, 200}, {402, 301}},
        {"exactly a half", landscape, {402, 301}, {402, 301}},
        {"a column past a half", landscape, {403, 301}, {803, 601}},
        {"a row past a half", landscape, {402, 302}, {803, 601}},
        {"the whole size", landscape, {803, 601}, {803, 601}},
        {"larger than the picture", landscape, {2000, 2000}, {803, 601}},
        {"portrait, landscape hint", portrait, {101, 76}, {76, 101}},
        {"portrait, between", portrait, {300, 200}, {301, 402}},
    };
    for (const Case& c : cases) {
        // A fresh codec for each case, so that no hint or picture carries over from the one
        // before.
        auto codec = CreateCodecImage();
        ASSERT_EQ(codec->SetDecodeSizeHint(c.hint.width, c.hint.height), 1) << c.name;
        ASSERT_TRUE(codec->DecodeImage(c.picture.string().c_str())) << c.name;
        const auto collectedPicture = Collect(*codec);
        ASSERT_TRUE(collectedPicture);
        const CodecOutput& picture = *collectedPicture;
        EXPECT_EQ(Described(*codec), c.expected) << c.name;
        // The height comes from the table, so a buffer or a biSizeImage still measured for the
        // whole picture fails here.
        const size_t rows = picture.stride() * static_cast<size_t>(c.expected.height);
        EXPECT_EQ(picture.info.bmiHeader.biSizeImage, rows) << c.name;
        EXPECT_EQ(picture.bits.size(), rows) << c.name;
    }
}

// The hint asks for exactly libjpeg's picture at that scale, so that scale is taken.
TEST(ReducedDecode, MatchesLibjpegAtTheSameScale) {
    const char* const pictures[] = {
        "jpeg/wuffs/harvesters.jpeg",                     // 4:2:0, odd sides
        "jpeg/jpeg-decoder/benches/tower.jpg",            // 4:4:4
        "jpeg/jpeg-decoder/benches/tower_progressive.jpg",
        "jpeg/gdk-pixbuf/reftests/cat.jpg",               // grey
        "jpeg/bench/canon_hdr_YES.jpg",                   // camera picture with a thumbnail
    };
    for (const char* name : pictures)
        for (const unsigned denominator : {2u, 4u, 8u}) {
            const auto path = CorpusDir() / name;
            // libjpeg's rounded-up size doubles as the hint below: this denominator meets it
            // exactly, and a smaller scale would fall short.
            const ScaledPicture want = DecodeScaled(ReadFile(path), denominator);
            auto codec = CreateCodecImage();
            codec->SetDecodeSizeHint(static_cast<int32_t>(want.width), static_cast<int32_t>(want.height));
            ASSERT_TRUE(codec->DecodeImage(path.string().c_str())) << name;
            const auto collectedGot = Collect(*codec);
            ASSERT_TRUE(collectedGot);
            const CodecOutput& got = *collectedGot;
            ASSERT_EQ(got.width(), want.width) << name << " 1/" << denominator;
            ASSERT_EQ(got.height(), want.height) << name << " 1/" << denominator;
            // Keeps only the largest channel difference, so a mismatch gives one message per
            // picture and scale. The uint8_t operands promote to int, so the subtraction can go
            // below zero before abs.
            int worst = 0;
            for (uint32_t y = 0; y < want.height; ++y)
                for (uint32_t x = 0; x < want.width; ++x)
                    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got.Bgr(x, y)[c] - want.Bgr(x, y)[c]));
            EXPECT_LE(worst, 2) << name << " 1/" << denominator;
        }
}

// Blocks of one ink each: at 1/8 every pixel is its block's colour.
TEST(ReducedDecode, CmykPicturesConvertAtTheReducedWidth) {
    // 64 x 32 gives 8 x 4 blocks of 8 x 8 pixels. Cyan runs from 0 to 7 x 30 = 210 and magenta
    // from 0 to 3 x 60 = 180, so neighbouring blocks differ and the values fit a byte.
    constexpr uint32_t kWidth = 64;
    constexpr uint32_t kHeight = 32;
    std::vector<uint8_t> inks;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            inks.insert(inks.end(), {static_cast<uint8_t>(x / 8 * 30), static_cast<uint8_t>(y / 8 * 60), 40, 20});
    testsupport::TempDir dir;
    const auto path = dir / "inks.jpg";
    testsupport::WriteFile(path, EncodeInks(kWidth, kHeight, inks, true, JCS_YCCK));
    // The full-size decode is the reference, so this test compares reduced with whole and does not
    // judge the ink conversion itself.
    const auto whole = DecodeFile(path);
    ASSERT_TRUE(whole);
    auto codec = CreateCodecImage();
    codec->SetDecodeSizeHint(kWidth / 8, kHeight / 8);
    ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
    const auto collectedReduced = Collect(*codec);
    ASSERT_TRUE(collectedReduced);
    const CodecOutput& reduced = *collectedReduced;
    ASSERT_EQ(reduced.width(), kWidth / 8);
    ASSERT_EQ(reduced.height(), kHeight / 8);
    // Reduced pixel (1, 0) is compared with whole pixel (12, 4), near the middle of its block and
    // away from the edges.
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(reduced.Bgr(x, y)[c], whole->Bgr(x * 8 + 4, y * 8 + 4)[c], 3) << x << ", " << y;
}

// The order of calls is the test: one hint is set, then a header read, a memory decode and a
// thumbnail request each get a chance to use it up before the file decode that should. The 1/8
// picture, 101 x 76, is large enough for 100 x 75.
TEST(ReducedDecode, AHintServesTheNextFileDecodeOnly) {
    testsupport::TempDir dir;
    const auto path = WritePicture(dir, "picture.jpg", 803, 601);
    const auto bytes = ReadFile(path);
    auto codec = CreateCodecImage();
    ASSERT_EQ(codec->SetDecodeSizeHint(100, 75), 1);
    ASSERT_TRUE(codec->DecodeImageHeader(path.string().c_str()));
    // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(Described(*codec), (Size{803, 601})) << "the header read";
    ASSERT_TRUE(codec->DecodeImage(bytes.data(), static_cast<uint32_t>(bytes.size()), imgcodec::kTypeJpeg));
    EXPECT_EQ(Described(*codec), (Size{803, 601})) << "a memory decode";
    // The encoded picture has no thumbnail to give, and even a failed request has to leave the
    // hint in place.
    EXPECT_FALSE(codec->DecodeThumbnail(path.string().c_str()));
    ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
    EXPECT_EQ(Described(*codec), (Size{101, 76})) << "the file decode uses the hint";
    ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
    EXPECT_EQ(Described(*codec), (Size{803, 601})) << "and uses it up";
}

// The second call decides. 0 x 0 is accepted with 1 and clears the hint; a negative side or a
// single zero is refused with 0, and the earlier 100 x 75 has to go as well, or the decode would
// give 101 x 76.
TEST(ReducedDecode, ClearedAndRefusedHintsLeaveTheWholePicture) {
    testsupport::TempDir dir;
    const auto path = WritePicture(dir, "picture.jpg", 803, 601);
    struct Case {
        const char* name;
        Size second;
        int result;
    };
    for (const Case& c : {Case{"0 x 0", {0, 0}, 1}, Case{"negative width", {-1, 75}, 0},
                          Case{"negative height", {100, -75}, 0}, Case{"zero width", {0, 75}, 0},
                          Case{"zero height", {100, 0}, 0}}) {
        auto codec = CreateCodecImage();
        ASSERT_EQ(codec->SetDecodeSizeHint(100, 75), 1);
        EXPECT_EQ(codec->SetDecodeSizeHint(c.second.width, c.second.height), c.result) << c.name;
        ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
        EXPECT_EQ(Described(*codec), (Size{803, 601})) << c.name;
    }
    auto codec = CreateCodecImage();
    ASSERT_EQ(codec->SetDecodeSizeHint(100, 75), 1);
    // Drops the pending hint but leaves the codec usable for another decode.
    codec->Destroy();
    ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
    EXPECT_EQ(Described(*codec), (Size{803, 601})) << "after Destroy";
}

TEST(ReducedDecode, OtherFormatsDecodeWholeAndUseTheHintUp) {
    testsupport::TempDir dir;
    const auto tiff = WritePicture(dir, "picture.tif", 803, 601);
    const auto jpeg = WritePicture(dir, "picture.jpg", 803, 601);
    auto codec = CreateCodecImage();
    ASSERT_EQ(codec->SetDecodeSizeHint(100, 75), 1);
    ASSERT_TRUE(codec->DecodeImage(tiff.string().c_str()));
    EXPECT_EQ(Described(*codec), (Size{803, 601}));
    // Had the TIFF left the hint pending, this picture would come out as 101 x 76.
    ASSERT_TRUE(codec->DecodeImage(jpeg.string().c_str()));
    EXPECT_EQ(Described(*codec), (Size{803, 601}));
}

// The reduced picture keeps the print size: fewer pixels per metre.
TEST(ReducedDecode, PixelsPerMetreFollowTheReduction) {
    testsupport::TempDir dir;
    const auto path = WritePicture(dir, "picture.jpg", 803, 601, 11811);  // 300 dpi
    // The resolution is divided by the scale, not by the ratio of the sizes: 11811 / 2 rounds to
    // 5906, whereas 11811 x 402 / 803 would give 5913. At 1/4, 2952.75 rounds to 2953.
    for (const auto& [hint, pelsPerMeter] :
         {std::pair{Size{803, 601}, 11811}, std::pair{Size{402, 301}, 5906}, std::pair{Size{201, 151}, 2953}}) {
        auto codec = CreateCodecImage();
        codec->SetDecodeSizeHint(hint.width, hint.height);
        ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
        BITMAPINFO info{};
        ASSERT_TRUE(codec->GetBITMAPINFO(&info));
        EXPECT_EQ(info.bmiHeader.biXPelsPerMeter, pelsPerMeter) << hint;
        EXPECT_EQ(info.bmiHeader.biYPelsPerMeter, pelsPerMeter) << hint;
    }
}

}  // namespace
}  // namespace codectest
