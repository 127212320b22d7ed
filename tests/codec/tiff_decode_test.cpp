/*
 * Checks TIFF decoding against outside references and against pictures the tests write themselves.
 * Corpus files are compared with stored PNGs, and lists of known differences select another
 * picture, a colour conversion or a tolerance. Small generated files with known samples pin down
 * alpha, ink conversion, row order and resolution: they are written with libtiff, decoded through
 * the codec and compared with values worked out beforehand or with libtiff's own colours. The
 * remaining tests cover header-only reads, refusals, decoding from memory, and damaged files that
 * must leave standard error empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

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
    // The profile's memory belongs to the open TIFF, so it is copied before TIFFClose. A file
    // without a profile gives an empty vector.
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
    // A listed difference may name another picture to compare with; without a name, the corpus PNG
    // stays the reference.
    const bool alternative = difference && !difference->alternative.empty();
    const auto png = alternative ? testsupport::SharedDir() / difference->alternative : ref.png;
    const auto reference = testsupport::ReadPng(png);
    ASSERT_TRUE(reference) << png;
    // Comes before the other rules: the reference is converted with the file's own profile and
    // compared by the "jpeg" rule, whatever rule the entry names.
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
    // The reference shows no transparency here, so it is given that of the decoded picture before
    // comparing; this branch therefore takes the decoded alpha as given.
    if (difference->referenceLacksAlpha) {
        EXPECT_EQ(CompareByRule(*rgb, testsupport::WithTransparencyOf(*reference, *rgb), ref.compare), "") << entry.path;
        return;
    }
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
    // The kind is part of the name, so the associated and unassociated files do not overwrite each
    // other in one directory.
    const auto path = dir / ("alpha" + std::to_string(alphaKind) + ".tif");
    TIFF* tiff = CreateTiff(path, 2, 2, 8, 4, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A count and an array, here of one, tell libtiff what the fourth sample means; RGB accounts
    // for only three.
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
    // The straight colours times alpha / 255, rounded: 128 x 128 / 255 = 64.3 becomes 64, and 200
    // x 64 / 255 = 50.2 becomes 50. Dividing 50 back gives 199, so the comparison has to allow a
    // small difference.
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
            // Pixels count in row order, so pixel 2 is column 0 of row 1. bgr holds blue first and
            // the sample red first, hence 2 - channel below.
            const auto bgr = picture->Bgr(i % 2, i / 2);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(bgr[2 - channel], straight[i].colour[channel], 2) << c.name << " pixel " << i;
            EXPECT_EQ(picture->alpha[i], straight[i].alpha) << c.name << " pixel " << i;
        }
        // The plane follows the row order of GetImgBitsBuffer.
        codec->SetTopDownBottomUp(1);
        // Flipped, the plane starts with the bottom row: pixel 2 comes first and pixel 0 moves to
        // index 2.
        EXPECT_EQ(codec->alphaPlane[0], straight[2].alpha) << c.name;
        EXPECT_EQ(codec->alphaPlane[2], straight[0].alpha) << c.name;
    }
    // A picture without alpha must give no plane at all, not one filled with 255.
    const auto opaque = DecodeFile(CorpusDir() / "tiff/image-rs/testsuite/mandrill.tiff");
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->alpha.empty());
}

// 8-bit CMYK with alpha, pixel by pixel: alpha 0 and 255 first, then a spread;
// associated inks never exceed their alpha, and cyan is half of it, halfway
// between two levels once divided out where the alpha is even.
struct InkPixels {
    // When set, the inks are stored already multiplied by alpha.
    bool associated;

    // The product wraps at 64 bits and its top 8 bits are kept, so the result lies in 0 to 255 and
    // is the same on each run.
    static uint64_t Spread(uint64_t n) { return ((n + 1) * 0x9E3779B97F4A7C15ull) >> 56; }
    static uint32_t Index(uint32_t x, uint32_t y) { return y * 20 + x; }
    uint32_t Alpha(uint32_t x, uint32_t y) const {
        const uint32_t index = Index(x, y);
        // The first two pixels fix the extremes, which the spread might not hit.
        return index < 2 ? (index == 0 ? 0 : 255) : static_cast<uint32_t>(Spread(index));
    }
    uint32_t Stored(uint32_t x, uint32_t y, uint16_t s) const {
        if (s == 4) return Alpha(x, y);
        // Index x 4 + s is different for each pixel and ink, so no two inks draw on the same
        // input.
        const auto ink = static_cast<uint32_t>(Spread(Index(x, y) * 4 + s + 1000));
        if (!associated) return ink;
        // The remainder lies in 0 to alpha; with alpha 0 the divisor is 1 and the ink becomes 0.
        return s == 0 ? Alpha(x, y) / 2 : ink % (Alpha(x, y) + 1);
    }
    // The inks before they were premultiplied, rounded to whole levels.
    uint32_t Straight(uint32_t x, uint32_t y, uint16_t s) const {
        const uint32_t ink = Stored(x, y, s);
        const uint32_t alpha = Alpha(x, y);
        // Adding alpha / 2 rounds to the nearest level: alpha 128 and cyan 64 give (16320 + 64) /
        // 128 = 128 for an exact 127.5. Alpha 0 skips the division and leaves the ink as stored.
        return associated && alpha > 0 ? std::min<uint32_t>((ink * 255 + alpha / 2) / alpha, 255) : ink;
    }
};

// libtiff's RGBA reader's colours for the straight inks, a CMYK picture without alpha.
std::vector<uint32_t> LibtiffColours(const TempDir& dir, const InkPixels& inks) {
    // Four samples and no alpha, so libtiff's RGBA reader converts the inks alone. Width and
    // height stay at TiffFile's defaults, as in the test below, so both pictures cover the same
    // pixels.
    TiffFile file;
    file.bits = 8;
    file.samples = 4;
    file.photometric = PHOTOMETRIC_SEPARATED;
    file.integer = [&](const TiffFile&, uint32_t x, uint32_t y, uint16_t s) { return inks.Straight(x, y, s); };
    const auto path = dir / "straight.tif";
    std::vector<uint32_t> raster(size_t{file.width} * file.height);
    if (!WriteTiff(path, file)) return {};
    TIFF* tiff = TIFFOpen(path.string().c_str(), "r");
    if (!tiff) return {};
    // Asks for the top row first, because the plain call fills the raster from the bottom and the
    // test indexes it as y x width + x.
    const int read = TIFFReadRGBAImageOriented(tiff, file.width, file.height, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tiff);
    if (!read) return {};
    return raster;
}

// libtiff's RGBA reader drops the alpha of CMYK: the codec reads such pictures
// itself, with libtiff's colours for the inks, and delivers them as it delivers
// RGB with straight alpha: the alpha plane, and white where transparent.
TEST(TiffDecode, CmykWithAlphaDecodesAsRgbWithAlpha) {
    const struct {
        const char* name;
        uint16_t kind;
        uint16_t planar;
    } cases[] = {{"unassociated", EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG},
                 {"unassociated planar", EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_SEPARATE},
                 {"associated", EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG},
                 {"associated planar", EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_SEPARATE}};
    TempDir dir;
    // Each case writes a CMYK file with alpha and an RGB twin made from libtiff's colours and the
    // same alpha, decodes both with the codec and expects equal pixels. Both go through the
    // codec's treatment of transparency, so a mismatch points to the inks or to their division by
    // alpha.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InkPixels inks{c.kind == EXTRASAMPLE_ASSOCALPHA};
        TiffFile cmyk;
        cmyk.bits = 8;
        cmyk.samples = 5;
        cmyk.photometric = PHOTOMETRIC_SEPARATED;
        cmyk.planar = c.planar;
        cmyk.extra = c.kind;
        cmyk.integer = [&](const TiffFile&, uint32_t x, uint32_t y, uint16_t s) { return inks.Stored(x, y, s); };
        ASSERT_TRUE(WriteTiff(dir / "cmyk.tif", cmyk));
        const auto colours = LibtiffColours(dir, inks);
        ASSERT_FALSE(colours.empty());
        // Copies the size and the other settings, then replaces what differs. The alpha is
        // declared straight even for associated inks, since `colours` was made from the
        // divided-out inks.
        TiffFile rgb = cmyk;
        rgb.samples = 4;
        rgb.photometric = PHOTOMETRIC_RGB;
        rgb.planar = PLANARCONFIG_CONTIG;
        rgb.extra = EXTRASAMPLE_UNASSALPHA;
        rgb.integer = [&](const TiffFile& file, uint32_t x, uint32_t y, uint16_t s) -> uint64_t {
            const uint32_t pixel = colours[size_t{y} * file.width + x];
            // Samples 0 to 2 are the colour and 3 is the alpha, in the order RGB with one extra
            // sample stores them.
            const uint32_t channels[] = {TIFFGetR(pixel), TIFFGetG(pixel), TIFFGetB(pixel), inks.Alpha(x, y)};
            return channels[s];
        };
        ASSERT_TRUE(WriteTiff(dir / "rgb.tif", rgb));

        const auto picture = DecodeFile(dir / "cmyk.tif");
        const auto expected = DecodeFile(dir / "rgb.tif");
        ASSERT_TRUE(picture);
        ASSERT_TRUE(expected);
        ASSERT_EQ(picture->alpha.size(), size_t{cmyk.width} * cmyk.height);
        for (uint32_t y = 0; y < cmyk.height; ++y)
            for (uint32_t x = 0; x < cmyk.width; ++x) {
                const int ix = static_cast<int>(x);
                const int iy = static_cast<int>(y);
                // ASSERT stops at the first wrong pixel and names it, where EXPECT would go on to
                // report the others.
                ASSERT_EQ(picture->Alpha(ix, iy), static_cast<int>(inks.Alpha(x, y))) << x << "," << y;
                ASSERT_EQ(picture->Bgr(ix, iy), expected->Bgr(ix, iy)) << x << "," << y;
            }
        // This pixel has alpha 0, so it must be white whatever its inks are.
        EXPECT_EQ(picture->Bgr(0, 0), (testsupport::BgrPixel{255, 255, 255}));
    }
}

// Fetched bottom row first, the plane runs bottom row first too; a caller that
// wants none gets none, and the same pixels.
TEST(TiffDecode, TheAlphaPlaneComesWithTheFetchAsAsked) {
    TempDir dir;
    const Sample pixels[4] = {{{255, 0, 0}, 255}, {{255, 128, 0}, 128}, {{0, 0, 200}, 64}, {{10, 20, 30}, 0}};
    const auto path = WriteRgba(dir, EXTRASAMPLE_UNASSALPHA, pixels);
    const auto upright = DecodeFile(path, testsupport::RowOrder::BottomFirst);
    ASSERT_TRUE(upright);
    // The stored rows are 255, 128 and 64, 0; with the bottom row first they read 64, 0, 255, 128.
    EXPECT_EQ(upright->alpha, (std::vector<uint8_t>{64, 0, 255, 128}));
    auto codec = CreateCodecImage();
    ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
    codec->SetTopDownBottomUp(1);
    // Set after the decode and before the fetch, so the choice has to take effect at the fetch.
    codec->SetAlphaPlaneWanted(0);
    const auto unwanted = testsupport::Collect(*codec, testsupport::RowOrder::BottomFirst);
    ASSERT_TRUE(unwanted);
    EXPECT_TRUE(unwanted->alpha.empty());
    EXPECT_EQ(unwanted->bits, upright->bits);
}

TEST(TiffDecode, ResolutionBecomesPixelsPerMetre) {
    TempDir dir;
    // Inches multiply by 100 / 2.54: 300 gives 11811.02, 150 gives 5905.5, rounded to 5906, and 72
    // gives 2834.6, rounded to 2835. Centimetres multiply by 100. RESUNIT_NONE states no absolute
    // size, so both results are 0.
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
        // RESUNIT_NONE is 1, not 0, so that case does write the tag; the 0 case leaves it out and
        // relies on inch as the default.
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
    // The descriptor already announces 786432 bytes, while the checks after it show that no pixel
    // buffer and no alpha plane exist yet.
    EXPECT_EQ(info.bmiHeader.biSizeImage, 512u * 512 * 3);
    EXPECT_EQ(codec->GetImgBitsBufSize(), 0u);
    EXPECT_EQ(codec->alphaPlane, nullptr);
}

TEST(TiffDecode, RefusesPicturesTooLargeForTheDescriptor) {
    TempDir dir;
    const auto path = dir / "huge.tif";
    // At 3 bytes a pixel this picture needs 70000 x 210000 = 14,700,000,000 bytes, more than the
    // 32-bit biSizeImage can hold.
    TIFF* tiff = CreateTiff(path, 70000, 70000, 1, 1, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Writes the directory without image data, so the file stays tiny despite its claimed size.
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
    // A stated type is binding: TIFF bytes announced as JPEG are refused, not recognised by their
    // content.
    EXPECT_FALSE(DecodeBytes(bytes, imgcodec::kTypeJpeg));
    // The first 64 bytes cannot hold this picture, so the right type does not help.
    EXPECT_FALSE(DecodeBytes({bytes.begin(), bytes.begin() + 64}, imgcodec::kTypeTiff));
}

// Every damaged JPEG and TIFF of the corpus fails or decodes, quietly: neither
// a crash nor a word from the libraries on standard error.
TEST(CodecRobustness, DamagedFilesDecodeOrFailQuietly) {
    std::vector<std::filesystem::path> damaged;
    for (const char* format : {"jpeg", "tiff"})
        for (const auto& entry : testsupport::CorpusEntries(format))
            if (entry.category == "invalid" || entry.category == "crash") damaged.push_back(entry.file());
    // Without the corpus the loop would run over nothing and pass.
    ASSERT_GT(damaged.size(), 100u);
    // Started after the list is built, so only what the codec calls print is captured.
    testsupport::StderrCapture capture;
    size_t decoded = 0;
    for (const auto& path : damaged) {
        auto codec = CreateCodecImage();
        // The result does not matter: the decode, EXIF and thumbnail calls have to cope after a
        // failed header read too.
        codec->DecodeImageHeader(path.string().c_str());
        if (codec->DecodeImage(path.string().c_str())) {
            ++decoded;
            BITMAPINFO info{};
            ASSERT_TRUE(codec->GetBITMAPINFO(&info)) << path;
            // A decode that reports success must leave a consistent picture: a buffer as large as
            // the header says, and rows that can be fetched.
            ASSERT_EQ(codec->GetImgBitsBufSize(), info.bmiHeader.biSizeImage) << path;
            std::vector<uint8_t> bits(codec->GetImgBitsBufSize());
            ASSERT_TRUE(codec->GetImgBitsBuffer(bits.data())) << path;
        }
        JPGEXIFINFO exif{};
        codec->DecodeExif(path.string().c_str(), &exif);
        codec->DecodeThumbnail(path.string().c_str());
    }
    EXPECT_EQ(capture.Finish(), "");
    // Recorded in the test report but not checked, as a damaged file may either decode or fail.
    RecordProperty("decoded", static_cast<int>(decoded));
}

}  // namespace
}  // namespace codectest
