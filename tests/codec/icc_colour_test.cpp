/*
 * Checks that the codec turns pictures carrying an ICC profile into sRGB as LittleCMS does, for
 * JPEG, TIFF, V5 bitmaps and PNGs inside icons. A conversion test builds a small synthetic
 * picture, attaches a profile, computes the expected blue, green, red rows with ConvertToSrgb and
 * lets the decoded picture differ by at most 2 per channel. Several also decode the picture
 * without its profile and demand a difference above 2, so a codec that ignored profiles would not
 * pass. Other tests attach profiles that must have no effect and compare exactly. The last one
 * runs over the corpus JPEGs and judges them by the description in their profile.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "codec_output.h"
#include "codec_test_util.h"
#include "corpus_manifest.h"
#include "icc_fixtures.h"
#include "jpeg_fixtures.h"
#include "png_io.h"
#include "test_support.h"
#include "tiff_fixtures.h"

namespace codectest {
namespace {

using testsupport::CodecOutput;
using testsupport::DecodeBytes;

constexpr uint32_t kWidth = 48;
constexpr uint32_t kHeight = 32;

// Blue, green, red rows packed: ramps in two channels, saturated corners, greys.
Bytes Pattern() {
    Bytes bgr(size_t{kWidth} * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = bgr.data() + (size_t{y} * kWidth + x) * 3;
            // Scales so that both ends are reached: x = 0 gives 0, x = 1 gives 5 and x = 47 gives
            // 255.
            p[0] = static_cast<uint8_t>(x * 255 / (kWidth - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1));
            // Red runs against blue in the upper 16 rows and with it below. Row 0 therefore goes
            // from pure red to pure blue, and row 31 from pure green to white.
            p[2] = static_cast<uint8_t>(y < kHeight / 2 ? 255 - p[0] : p[0]);
        }
    return bgr;
}

// The largest channel difference between the decoded picture and packed rows.
int LargestDifference(const CodecOutput& picture, const Bytes& bgr) {
    // Steps 3 bytes a pixel over kWidth by kHeight pixels, so it suits only 24-bit pictures of
    // that size.
    int largest = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const int ours = picture.Row(static_cast<int>(y))[3 * x + c];
                largest = std::max(largest, std::abs(ours - int{bgr[(size_t{y} * kWidth + x) * 3 + c]}));
            }
    return largest;
}

// Exact, without the tolerance the conversion tests allow: it is meant for two decodes that must
// take the same path. Alpha is not compared.
bool SamePixels(const CodecOutput& a, const CodecOutput& b) {
    return a.info.bmiHeader.biBitCount == b.info.bmiHeader.biBitCount && a.bits == b.bits;
}

Bytes TiffWithProfile(const Bytes& bgr, const Bytes& profile) {
    const testsupport::TempDir dir;
    const auto path = dir / "profiled.tif";
    TIFF* tiff = TIFFOpen(path.string().c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // An empty profile leaves the tag out. The call is variadic, so the count has to be cast to
    // the 32-bit type libtiff reads before the pointer.
    if (!profile.empty()) TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()), profile.data());
    Bytes row(size_t{kWidth} * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
        // TIFF stores red first while the pattern has blue first, so 2 - c swaps the ends: c = 0
        // takes byte 2, the red one.
        for (uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = bgr[(size_t{y} * kWidth + x) * 3 + 2 - c];
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Closing writes out the directory, so it has to come before the file is read back.
    TIFFClose(tiff);
    return testsupport::ReadFile(path);
}

void Put32(Bytes& bytes, size_t at, uint32_t value) {
    // Low byte first, as BMP and ICO store numbers: 0x4D424544 becomes 44 45 42 4D. The four bytes
    // must already exist in the buffer.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A bottom-up 24-bit BMP with a V5 header whose profile follows the pixels.
// `claimed` overrides the profile size the header states.
Bytes BmpWithProfile(const Bytes& bgr, const Bytes& profile, uint32_t colourSpace, size_t claimed = 0) {
    constexpr size_t kFileHeader = 14;
    constexpr size_t kV5 = 124;
    // Rows are padded to a multiple of 4 bytes. At 48 pixels a row takes 144 bytes, which needs no
    // padding, so the pixels fill 4608 bytes.
    const size_t stride = (kWidth * 3 + 3) & ~size_t{3};
    const size_t pixels = stride * kHeight;
    Bytes file(kFileHeader + kV5 + pixels);
    file[0] = 'B';
    file[1] = 'M';
    // The stated file size already counts the profile, which is appended only at the end.
    Put32(file, 2, static_cast<uint32_t>(file.size() + profile.size()));
    Put32(file, 10, kFileHeader + kV5);
    uint8_t* h = file.data() + kFileHeader;
    Put32(file, kFileHeader, kV5);
    Put32(file, kFileHeader + 4, kWidth);
    Put32(file, kFileHeader + 8, kHeight);
    // Planes and bit count are 16-bit fields; their high bytes stay zero from the vector's
    // construction.
    h[12] = 1;
    h[14] = 24;
    Put32(file, kFileHeader + 20, static_cast<uint32_t>(pixels));
    Put32(file, kFileHeader + 56, colourSpace);
    Put32(file, kFileHeader + 108, 4);  // LCS_GM_IMAGES
    // The profile offset counts from the start of the V5 header, not of the file: 124 + 4608 =
    // 4732, which is byte 4746 of the file.
    Put32(file, kFileHeader + 112, static_cast<uint32_t>(kV5 + pixels));
    Put32(file, kFileHeader + 116, static_cast<uint32_t>(claimed ? claimed : profile.size()));
    // A positive height means the bottom row comes first, so picture row 0 goes into the last
    // slot, 31.
    for (uint32_t y = 0; y < kHeight; ++y)
        std::memcpy(file.data() + kFileHeader + kV5 + (kHeight - 1 - y) * stride, bgr.data() + size_t{y} * kWidth * 3,
                    kWidth * 3);
    file.insert(file.end(), profile.begin(), profile.end());
    return file;
}

constexpr uint32_t kEmbedded = 0x4D424544;  // 'MBED'
constexpr uint32_t kSrgbSpace = 0x73524742;  // 'sRGB'

struct RgbCase {
    const char* name;
    // A function rather than the bytes, so the profile is built when the test runs and not when
    // the suite is registered.
    Bytes (*profile)();
};

class RgbProfile : public testing::TestWithParam<RgbCase> {};

TEST_P(RgbProfile, JpegDecodesAsLittleCmsConvertsItToSrgb) {
    const Bytes profile = GetParam().profile();
    const Bytes plain = EncodeBgr(kWidth, kHeight, Pattern());
    // JPEG compression changes the pixels by itself, so the expected colours start from the
    // decoded JPEG and not from Pattern(). What remains to compare is the colour conversion.
    const Bytes expected = ConvertToSrgb(profile, TYPE_BGR_8, DecodeScaled(plain, 1).bgr, size_t{kWidth} * kHeight);
    // Small segments, written last first: only their numbers give the order.
    const auto picture = DecodeBytes(WithIccSegments(plain, profile, 200));
    ASSERT_TRUE(picture);
    EXPECT_LE(LargestDifference(*picture, expected), 2);
    // The same JPEG without segments must miss the expected colours, which shows that the profile
    // makes a measurable difference and that the match above is no accident.
    const auto unmanaged = DecodeBytes(plain);
    ASSERT_TRUE(unmanaged);
    EXPECT_GT(LargestDifference(*unmanaged, expected), 2);
}

TEST_P(RgbProfile, TiffDecodesAsLittleCmsConvertsItToSrgb) {
    const Bytes profile = GetParam().profile();
    // No compression is set when the TIFF is written, so its samples are exactly Pattern() and can
    // be converted directly.
    const Bytes expected = ConvertToSrgb(profile, TYPE_BGR_8, Pattern(), size_t{kWidth} * kHeight);
    const auto picture = DecodeBytes(TiffWithProfile(Pattern(), profile));
    ASSERT_TRUE(picture);
    EXPECT_LE(LargestDifference(*picture, expected), 2);
}

TEST_P(RgbProfile, V5BitmapDecodesAsLittleCmsConvertsItToSrgb) {
    const Bytes profile = GetParam().profile();
    const Bytes expected = ConvertToSrgb(profile, TYPE_BGR_8, Pattern(), size_t{kWidth} * kHeight);
    // The colour space value kEmbedded is what makes the header's profile offset and size count;
    // with kSrgbSpace the same bytes are expected to be ignored, as a later test checks.
    const auto picture = DecodeBytes(BmpWithProfile(Pattern(), profile, kEmbedded));
    ASSERT_TRUE(picture);
    EXPECT_LE(LargestDifference(*picture, expected), 2);
}

INSTANTIATE_TEST_SUITE_P(Icc, RgbProfile,
                         testing::Values(RgbCase{"AdobeRgb", AdobeRgbProfile}, RgbCase{"ProPhoto", ProPhotoProfile}),
                         [](const auto& test) { return std::string(test.param.name); });

// Inks that cover the cube's corners and a grey ramp of black.
uint8_t Ink(uint32_t x, uint32_t y, int ink) {
    // Cyan rises from left to right and yellow falls against it, while magenta rises from top to
    // bottom.
    const auto cyan = static_cast<uint8_t>(x * 255 / (kWidth - 1));
    // The upper half has no black. Below, black is x * 4, from 0 to 188 at x = 47, so the mask
    // cuts nothing off. The index `ink` must be 0 to 3.
    const uint8_t values[4] = {cyan, static_cast<uint8_t>(y * 255 / (kHeight - 1)), static_cast<uint8_t>(255 - cyan),
                               static_cast<uint8_t>(y < kHeight / 2 ? 0 : (x * 4) & 0xFF)};
    return values[ink];
}

Bytes InkPattern() {
    Bytes inks(size_t{kWidth} * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c) inks[(size_t{y} * kWidth + x) * 4 + c] = Ink(x, y, c);
    return inks;
}

class CmykProfileTest : public testing::TestWithParam<bool> {};

TEST_P(CmykProfileTest, JpegDecodesAsLittleCmsConvertsItsInksToSrgb) {
    const bool adobe = GetParam();
    const Bytes profile = CmykProfile();
    const Bytes plain = EncodeInks(kWidth, kHeight, InkPattern(), adobe, JCS_YCCK);
    Bytes inks = DecodeStoredCmyk(plain);
    // With the Adobe marker the inks are stored inverted, 255 meaning none, while TYPE_CMYK_8
    // takes 0 as none. Inverting them here gives LittleCMS real ink amounts.
    if (adobe) std::transform(inks.begin(), inks.end(), inks.begin(), [](uint8_t v) { return uint8_t(255 - v); });
    const Bytes expected = ConvertToSrgb(profile, TYPE_CMYK_8, inks, size_t{kWidth} * kHeight);
    // Segments are numbered in one byte, so there can be at most 255. The two lookup tables of
    // this profile alone need 78670 bytes, which pieces of 200 bytes could not carry; pieces of
    // 4000 can.
    const auto picture = DecodeBytes(WithIccSegments(plain, profile, 4000));
    ASSERT_TRUE(picture);
    EXPECT_LE(LargestDifference(*picture, expected), 2);
    const auto unmanaged = DecodeBytes(plain);
    ASSERT_TRUE(unmanaged);
    EXPECT_GT(LargestDifference(*unmanaged, expected), 2);
}

INSTANTIATE_TEST_SUITE_P(Icc, CmykProfileTest, testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "AdobeInverted" : "Plain"); });

// Profiles that must leave a JPEG as if it had none.
struct IgnoredCase {
    const char* name;
    // Takes the finished JPEG and returns a copy with the profile segments added; the compressed
    // data stays the same, so both versions can be compared bit for bit.
    std::function<Bytes(const Bytes& jpeg)> attach;
};

class IgnoredJpegProfile : public testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredJpegProfile, DecodesAsWithoutAProfile) {
    const Bytes plain = EncodeBgr(kWidth, kHeight, Pattern());
    const auto without = DecodeBytes(plain);
    // Both pictures come from the codec itself, so compression loss is equal on both sides and no
    // tolerance is needed.
    const auto with = DecodeBytes(GetParam().attach(plain));
    ASSERT_TRUE(without);
    ASSERT_TRUE(with);
    EXPECT_TRUE(SamePixels(*with, *without));
}

Bytes Truncated(Bytes profile) {
    // The first half keeps the profile's header, whose size field still states the full length.
    profile.resize(profile.size() / 2);
    return profile;
}

// The cases fail at different stages. One segment of the numbered set is absent; the set is
// complete but the profile in it is half as long as it states; the bytes are no profile at all; or
// the profile is valid but describes four inks where the picture has three channels. The sRGB
// profile is valid and fitting, yet has nothing to convert. Pieces of 60000 bytes still fit a
// segment, whose length field ends at 65535.
INSTANTIATE_TEST_SUITE_P(
    Icc, IgnoredJpegProfile,
    testing::Values(
        IgnoredCase{"Srgb", [](const Bytes& j) { return WithIccSegments(j, SrgbProfile(), 1000); }},
        IgnoredCase{"MissingSegment", [](const Bytes& j) { return WithIccSegmentsMissing(j, AdobeRgbProfile(), 100, 2); }},
        IgnoredCase{"CutShort", [](const Bytes& j) { return WithIccSegments(j, Truncated(AdobeRgbProfile()), 100); }},
        IgnoredCase{"NotAProfile", [](const Bytes& j) { return WithIccSegments(j, Bytes(600, 0x5A), 100); }},
        IgnoredCase{"CmykProfileOnRgb", [](const Bytes& j) { return WithIccSegments(j, CmykProfile(), 60000); }}),
    [](const auto& test) { return std::string(test.param.name); });

// A CMYK TIFF as libtiff writes it, in the layouts inks are stored in.
struct CmykTiffCase {
    const char* name;
    uint16_t bits;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t extra = 0;  // the kind of a fifth sample (EXTRASAMPLE_*), 0 for none
    uint32_t tile = 0;
};

// The transparent pixels form diagonals: (0, 0), (7, 0) and (6, 1) are among them.
bool Transparent(uint32_t x, uint32_t y) { return (x + y) % 7 == 0; }

// A transparent pixel of packed blue, green, red rows, as the codec hands it out.
void Whiten(Bytes& bgr, size_t pixel) { std::fill_n(bgr.begin() + static_cast<std::ptrdiff_t>(pixel * 3), 3, 255); }

// The ink pattern, at 16 bits with low bits of its own; a fifth sample is
// transparent in every seventh pixel.
uint64_t StoredSample(const TiffFile& file, uint32_t x, uint32_t y, uint16_t s) {
    // The other pixels get an alpha from 255 at x = 0 down to 114 at x = 47, so none of them is
    // transparent by chance.
    const int value = s == 4 ? (Transparent(x, y) ? 0 : 255 - 3 * static_cast<int>(x)) : Ink(x, y, s);
    if (file.bits == 8) return static_cast<uint64_t>(value);
    // Between -127 and 127, which is less than half a step of 257, so the sample still rounds to
    // the same 8-bit value.
    const int low = s == 4 ? 0 : static_cast<int>((x * 53 + s * 29) % 255) - 127;
    // Multiplying by 257 stretches 255 to 65535. For cyan at x = 1 the value is 5 and the low part
    // -74, giving 1285 - 74 = 1211. At x = 0 the sum would be -127, and the clamp makes it 0.
    return static_cast<uint64_t>(std::clamp(value * 257 + low, 0, 65535));
}

TiffFile CmykFile(const CmykTiffCase& layout) {
    TiffFile file;
    file.width = kWidth;
    file.height = kHeight;
    file.bits = layout.bits;
    file.samples = layout.extra ? 5 : 4;
    file.photometric = PHOTOMETRIC_SEPARATED;
    file.planar = layout.planar;
    file.extra = layout.extra;
    file.tile = layout.tile;
    // Does not divide the height: 32 rows give six strips of 5 and a last one of 2, so a short
    // final strip is covered too.
    file.rowsPerStrip = 5;
    // ConvertStoredInks calls the same function, so the file and the expected colours are made
    // from identical samples. It reads `bits`, which must be set before either uses it.
    file.integer = StoredSample;
    return file;
}

// LittleCMS's conversion of the stored inks at their own depth; transparent
// pixels are white.
Bytes ConvertStoredInks(const TiffFile& file, const Bytes& profile) {
    const size_t count = size_t{kWidth} * kHeight;
    const size_t bytes = file.bits / 8;
    // Room for the four inks only; a fifth sample never reaches LittleCMS.
    Bytes stored(count * 4 * bytes);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (uint16_t c = 0; c < 4; ++c) {
                const auto value = static_cast<uint16_t>(StoredSample(file, x, y, c));
                // Byte offset of one ink in contiguous order, whatever planar layout the file
                // uses. 16-bit values are copied in the machine's byte order, which is how
                // TYPE_CMYK_16 reads them.
                const size_t at = ((size_t{y} * kWidth + x) * 4 + c) * bytes;
                if (bytes == 1)
                    stored[at] = static_cast<uint8_t>(value);
                else
                    std::memcpy(stored.data() + at, &value, sizeof value);
            }
    Bytes expected = ConvertToSrgb(profile, bytes == 1 ? TYPE_CMYK_8 : TYPE_CMYK_16, stored, count);
    // Done after the conversion, because white here means 255 in each sRGB channel and not an ink
    // value. Only unassociated alpha makes pixels transparent.
    if (file.extra == EXTRASAMPLE_UNASSALPHA)
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (Transparent(x, y)) Whiten(expected, size_t{y} * kWidth + x);
    return expected;
}

std::optional<CodecOutput> DecodeWritten(const TiffFile& file) {
    const testsupport::TempDir dir;
    const auto path = dir / "inks.tif";
    // A failed write gives no picture, so the caller's ASSERT_TRUE reports it. The directory
    // object stays in scope until the decode has returned.
    if (!WriteTiff(path, file)) return std::nullopt;
    return testsupport::DecodeFile(path);
}

class CmykTiff : public testing::TestWithParam<CmykTiffCase> {};

TEST_P(CmykTiff, DecodesAsLittleCmsConvertsItsInksToSrgb) {
    TiffFile file = CmykFile(GetParam());
    file.profile = CmykProfile();
    // Computed while the profile is still set; the same rows serve again below, after it has been
    // cleared from the file.
    const Bytes expected = ConvertStoredInks(file, file.profile);
    const auto picture = DecodeWritten(file);
    ASSERT_TRUE(picture);
    EXPECT_LE(LargestDifference(*picture, expected), 2);
    // Alpha must be present exactly when the file has an unassociated alpha sample.
    EXPECT_EQ(picture->alpha.empty(), file.extra != EXTRASAMPLE_UNASSALPHA);
    file.profile.clear();
    const auto unmanaged = DecodeWritten(file);
    ASSERT_TRUE(unmanaged);
    EXPECT_GT(LargestDifference(*unmanaged, expected), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Icc, CmykTiff,
    testing::Values(CmykTiffCase{"Contiguous8", 8}, CmykTiffCase{"Planar8", 8, PLANARCONFIG_SEPARATE},
                    CmykTiffCase{"Contiguous16", 16}, CmykTiffCase{"Planar16", 16, PLANARCONFIG_SEPARATE},
                    CmykTiffCase{"Alpha8", 8, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
                    CmykTiffCase{"PlanarAlpha16", 16, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
                    CmykTiffCase{"OtherExtraSample16", 16, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNSPECIFIED},
                    CmykTiffCase{"Tiles8", 8, PLANARCONFIG_CONTIG, 0, 16}),
    [](const auto& test) { return std::string(test.param.name); });

// The 8-bit inks go through libtiff's RGBA reader without a profile, the 16-bit
// ones through the codec's own; either way a profile that cannot describe the
// inks changes nothing.
TEST(IccTiff, CmykWithAProfileNotForInksUnreadableOrCutDecodesAsWithout) {
    // Three ways to be unusable: valid but made for three channels, not a profile, and a CMYK
    // profile cut to half its length.
    const std::pair<const char*, Bytes> profiles[] = {
        {"RGB", AdobeRgbProfile()}, {"not a profile", Bytes(600, 0x5A)}, {"cut", Truncated(CmykProfile())}};
    for (const uint16_t bits : {8, 16}) {
        TiffFile file = CmykFile({"", bits});
        // One reference for each depth, decoded before a profile is set; the loop below then
        // replaces only the profile of the same file.
        const auto without = DecodeWritten(file);
        ASSERT_TRUE(without);
        for (const auto& [name, profile] : profiles) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << name);
            file.profile = profile;
            const auto with = DecodeWritten(file);
            ASSERT_TRUE(with);
            EXPECT_TRUE(SamePixels(*with, *without));
        }
    }
}

// Grey levels through a grey profile come out as sRGB grey.
class GreyProfileTest : public testing::TestWithParam<double> {};

Bytes GreyRamp() {
    Bytes levels(size_t{kWidth} * kHeight);
    // The picture's 1536 pixels hold the ramp six times, so each level from 0 to 255 is tested.
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>(i % 256);
    return levels;
}

TEST_P(GreyProfileTest, TiffDecodesAsLittleCmsConvertsItToSrgb) {
    TiffFile file;
    file.width = kWidth;
    file.height = kHeight;
    // Must follow the same formula as GreyRamp, which the expected colours are made from: x = 10,
    // y = 6 is pixel 298 and gets level 42.
    file.integer = [](const TiffFile&, uint32_t x, uint32_t y, uint16_t) { return uint64_t{(y * kWidth + x) % 256}; };
    file.profile = GreyProfile(GetParam());
    const Bytes expected = ConvertToSrgb(file.profile, TYPE_GRAY_8, GreyRamp(), size_t{kWidth} * kHeight);
    const auto picture = DecodeWritten(file);
    ASSERT_TRUE(picture);
    EXPECT_LE(LargestDifference(*picture, expected), 2);
    file.profile.clear();
    const auto unmanaged = DecodeWritten(file);
    ASSERT_TRUE(unmanaged);
    EXPECT_GT(LargestDifference(*unmanaged, expected), 2);
}

// Gamma 2.2 lies close to the sRGB curve but departs from it in the shadows, where level 20 comes
// out near 12, so the unconverted picture still misses by more than 2.
INSTANTIATE_TEST_SUITE_P(Icc, GreyProfileTest, testing::Values(1.0, 2.2), [](const auto& test) {
    return test.param == 1.0 ? std::string("Linear") : std::string("Gamma22");
});

// An icon that holds one PNG.
Bytes IconHolding(const Bytes& png) {
    // A 6-byte icon header with type 1 and one entry, then the start of that 16-byte entry: width,
    // height, one plane, 32 bits.
    Bytes ico{0, 0, 1, 0, 1, 0, static_cast<uint8_t>(kWidth), static_cast<uint8_t>(kHeight), 0, 0, 1, 0, 32, 0};
    // 6 + 16 bytes. The last eight are the PNG's size at 14 and its offset at 18, and the PNG
    // follows directly at 22.
    ico.resize(22);
    Put32(ico, 14, static_cast<uint32_t>(png.size()));
    Put32(ico, 18, 22);
    ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

struct IconCase {
    const char* name;
    Bytes (*profile)();
    uint32_t channels;  // of the PNG: 1 grey, 3 RGB, 4 RGB with alpha
};

// Binds the gamma, because IconCase::profile points to a function without parameters.
Bytes LinearGreyProfile() { return GreyProfile(1.0); }

class IconPngProfile : public testing::TestWithParam<IconCase> {};

TEST_P(IconPngProfile, DecodesAsLittleCmsConvertsItToSrgb) {
    const uint32_t channels = GetParam().channels;
    const Bytes profile = GetParam().profile();
    const size_t count = size_t{kWidth} * kHeight;
    testsupport::PngImage png{kWidth, kHeight, channels, Bytes(count * channels)};
    const Bytes bgr = Pattern();
    const Bytes greys = GreyRamp();
    // With alpha, every seventh pixel is transparent.
    const auto sample = [&](size_t i, uint32_t c) -> uint8_t {
        if (channels == 1) return greys[i];
        // PNG stores red first, hence 2 - c. Alpha is 0 or 200; the partly opaque pixels are
        // expected to keep their converted colours without any blending.
        return c < 3 ? bgr[i * 3 + 2 - c] : i % 7 == 0 ? 0 : 200;
    };
    for (size_t i = 0; i < count; ++i)
        for (uint32_t c = 0; c < channels; ++c) png.pixels[i * channels + c] = sample(i, c);
    Bytes expected = channels == 1 ? ConvertToSrgb(profile, TYPE_GRAY_8, greys, count)
                                   : ConvertToSrgb(profile, TYPE_BGR_8, bgr, count);
    if (channels == 4)
        for (size_t i = 0; i < count; i += 7) Whiten(expected, i);
    const testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WritePng(dir / "profiled.png", png, profile));
    ASSERT_TRUE(testsupport::WritePng(dir / "plain.png", png));
    const auto picture = DecodeBytes(IconHolding(testsupport::ReadFile(dir / "profiled.png")));
    ASSERT_TRUE(picture);
    EXPECT_LE(LargestDifference(*picture, expected), 2);
    const auto unmanaged = DecodeBytes(IconHolding(testsupport::ReadFile(dir / "plain.png")));
    ASSERT_TRUE(unmanaged);
    EXPECT_GT(LargestDifference(*unmanaged, expected), 2);
}

INSTANTIATE_TEST_SUITE_P(Icc, IconPngProfile,
                         testing::Values(IconCase{"AdobeRgb", AdobeRgbProfile, 3},
                                         IconCase{"ProPhotoWithAlpha", ProPhotoProfile, 4},
                                         IconCase{"LinearGrey", LinearGreyProfile, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(IccBitmap, ProfileBeyondTheFileOrNotEmbeddedIsIgnored) {
    const Bytes profile = AdobeRgbProfile();
    const auto none = DecodeBytes(BmpWithProfile(Pattern(), profile, kSrgbSpace));
    // Claims one byte more than the file holds, so the stated range ends just past its end.
    const auto beyond = DecodeBytes(BmpWithProfile(Pattern(), profile, kEmbedded, profile.size() + 1));
    ASSERT_TRUE(none);
    ASSERT_TRUE(beyond);
    // The bitmap is uncompressed, so an ignored profile must return the very bytes of the pattern.
    EXPECT_EQ(LargestDifference(*none, Pattern()), 0);
    EXPECT_TRUE(SamePixels(*beyond, *none));
}

TEST(IccTiff, SrgbProfileLeavesThePixelsAlone) {
    const auto tagged = DecodeBytes(TiffWithProfile(Pattern(), SrgbProfile()));
    ASSERT_TRUE(tagged);
    // Zero and not the usual 2: a profile that is already sRGB must not cause even rounding
    // changes.
    EXPECT_EQ(LargestDifference(*tagged, Pattern()), 0);
}

int LargestDifference(const CodecOutput& a, const CodecOutput& b) {
    int largest = 0;
    // Works on the raw bytes of two decoded pictures, whatever their size, up to the shorter of
    // the two.
    for (size_t i = 0; i < std::min(a.bits.size(), b.bits.size()); ++i)
        largest = std::max(largest, std::abs(int{a.bits[i]} - int{b.bits[i]}));
    return largest;
}

std::string DescriptionOf(const Bytes& profile) {
    cmsHPROFILE parsed = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    // Bytes that LittleCMS cannot open give an empty description, which the corpus test takes as a
    // reason to skip the file.
    if (!parsed) return {};
    // Zeroed, so a profile without a description also yields an empty string.
    char description[256] = {};
    cmsGetProfileInfoASCII(parsed, cmsInfoDescription, "en", "US", description, sizeof description);
    cmsCloseProfile(parsed);
    return description;
}

// The corpus JPEGs with a profile, decoded with and without their APP2 profile
// segments: a profile that names sRGB changes nothing; Apple's gamma 1.8 Generic
// RGB changes the colours. Others are listed with their largest change.
TEST(IccCorpus, SrgbTaggedJpegsAreUnchangedGenericRgbConverted) {
    int unchanged = 0;
    int converted = 0;
    for (const auto& entry : testsupport::CorpusEntries("jpeg")) {
        if (entry.notes.find("ICC") == std::string::npos || entry.isReferenceFile()) continue;
        const Bytes file = testsupport::ReadFile(entry.file());
        const std::string description = DescriptionOf(IccProfileOf(file));
        const auto with = DecodeBytes(file);
        const auto without = DecodeBytes(WithoutIccSegments(file));
        // Files without a readable profile, or that do not decode either way, are passed over and
        // not counted as failures.
        if (description.empty() || !with || !without) continue;
        const int change = LargestDifference(*with, *without);
        std::printf("%-75s %-36s largest change %d\n", entry.path.c_str(), description.c_str(), change);
        if (description.find("sRGB") != std::string::npos) {
            EXPECT_EQ(change, 0) << entry.path;
            ++unchanged;
        } else if (description == "Generic RGB Profile") {
            EXPECT_GT(change, 2) << entry.path;
            ++converted;
        }
    }
    // With files being skipped, the loop could finish without checking anything; both counters
    // must show that at least one file of each kind was compared.
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(converted, 0);
}

}  // namespace
}  // namespace codectest
