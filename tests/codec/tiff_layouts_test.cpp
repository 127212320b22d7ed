// TIFF layouts beyond libtiff's RGBA reader, written by libtiff in the test: every
// integer width, floats, planar and tiled samples, palette, CMYK, YCbCr and
// CIE L*a*b*, alpha, orientation, strips too large to hold, and what a header
// may claim.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec_output.h"
#include "test_support.h"
#include "tiff_fixtures.h"

namespace codectest {
namespace {

using testsupport::DecodeFile;
using testsupport::DecodeHeader;
using testsupport::TempDir;

// An expected pixel in 8-bit levels, with alpha 255 where the file has none.
struct Rgba {
    int red, green, blue, alpha;
};

// The largest integer of a width, such as 4095 for 12 bits. ldexp is used because shifting a
// 64-bit 1 by 64 would be undefined.
long double Maximum(int bits) { return std::ldexp(1.0L, bits) - 1; }

// A sample as a share of its range: integers over 0 .. 2^bits - 1, floats over
// the file's range, clipped.
double Share(const TiffFile& file, uint32_t x, uint32_t y, uint16_t s, double lowest = 0, double highest = 1) {
    // Signed files take this branch too, so their samples are expected by their unsigned bit
    // pattern: 0xFFFFFFFF in 32 bits is full white, not -1.
    if (file.format != SAMPLEFORMAT_IEEEFP)
        return static_cast<double>(static_cast<long double>(file.integer(file, x, y, s)) / Maximum(file.bits));
    const double share = (file.real(file, x, y, s) - lowest) / (highest - lowest);
    // NaN has to be caught before the clamp, which would pass it through; it counts as 0. The
    // infinities clamp to 0 and 1.
    return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
}

// Halves round away from zero, so a share of 0.5 gives 127.5 and then level 128.
int Level(double share) { return static_cast<int>(std::lround(share * 255)); }

// Every value of the width turns up: 0 and the largest first, then a spread.
uint64_t Spread(const TiffFile& file, uint32_t x, uint32_t y, uint16_t s) {
    // Numbers the samples pixel by pixel whatever the planar setting, so a planar file and a
    // contiguous one of the same shape hold the same picture.
    const uint64_t index = (uint64_t{y} * file.width + x) * file.samples + s;
    const auto largest = static_cast<uint64_t>(Maximum(file.bits));
    if (index < 2) return index == 0 ? 0 : largest;
    // The mask keeps the low bits, as `largest` is all ones. Multiplying by an odd number is one
    // to one in those bits, so 2^n indices in a row give each n-bit value once: the 138 indices
    // left in a 20 x 7 grey picture cover all 128 values of 7 bits.
    return (index * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) & largest;
}

// Steps of 1/64 from -0.5 to 1.5, after NaN and the infinities.
double Reals(const TiffFile& file, uint32_t x, uint32_t y, uint16_t s) {
    const uint64_t index = (uint64_t{y} * file.width + x) * file.samples + s;
    if (index < 3) return index == 0 ? NAN : index == 1 ? INFINITY : -INFINITY;
    // 37 and 129 share no factor, so 129 indices in a row reach each step. Index 3 gives 111 / 64
    // - 0.5 = 1.234375; values like this, outside 0 .. 1, exercise the clipping in Share.
    return static_cast<double>(index * 37 % 129) / 64 - 0.5;
}

double AlphaShare(const TiffFile& file, uint32_t x, uint32_t y) {
    // Alpha is the last sample, after however many colour samples there are: index 1 for grey, 3
    // for RGB, 4 for CMYK.
    return file.extra ? Share(file, x, y, static_cast<uint16_t>(file.samples - 1)) : 1;
}

// Without alpha every pixel is opaque; with it, colours are straight and a
// transparent pixel is white.
Rgba Straight(const TiffFile& file, uint32_t x, uint32_t y, double red, double green, double blue) {
    const double alpha = AlphaShare(file, x, y);
    // Transparency is judged by the rounded level, not the exact share: a 16-bit alpha of 100 is
    // 0.39 of a level, rounds to 0 and makes the pixel white.
    if (Level(alpha) == 0) return {255, 255, 255, 0};
    return {Level(red), Level(green), Level(blue), Level(alpha)};
}

// Associated alpha premultiplies the colour.
Rgba WithAlpha(const TiffFile& file, uint32_t x, uint32_t y, double red, double green, double blue) {
    const double alpha = AlphaShare(file, x, y);
    // Testing the level also keeps the division away from a zero alpha; Straight turns those
    // pixels white in any case. With colour 0.3 and alpha 0.6 the result is 0.5. Spread picks
    // colour and alpha independently, so a colour can exceed its alpha, hence the limit of 1.
    if (file.extra == EXTRASAMPLE_ASSOCALPHA && Level(alpha) > 0) {
        red = std::min(red / alpha, 1.0);
        green = std::min(green / alpha, 1.0);
        blue = std::min(blue / alpha, 1.0);
    }
    return Straight(file, x, y, red, green, blue);
}

Rgba Grey(const TiffFile& file, uint32_t x, uint32_t y) {
    const double grey = Share(file, x, y, 0);
    return WithAlpha(file, x, y, grey, grey, grey);
}

Rgba WhiteIsZero(const TiffFile& file, uint32_t x, uint32_t y) {
    // Inverting comes after the clipping in Share, so in a float file NaN ends up white and
    // positive infinity black.
    const double grey = 1 - Share(file, x, y, 0);
    return WithAlpha(file, x, y, grey, grey, grey);
}

Rgba Rgb(const TiffFile& file, uint32_t x, uint32_t y) {
    return WithAlpha(file, x, y, Share(file, x, y, 0), Share(file, x, y, 1), Share(file, x, y, 2));
}

// Associated alpha premultiplies the inks, not the colour they make.
Rgba Cmyk(const TiffFile& file, uint32_t x, uint32_t y) {
    const double alpha = AlphaShare(file, x, y);
    // An alpha that is above 0 but rounds to level 0 still divides here, without effect, since
    // Straight returns white for it.
    const bool divide = file.extra == EXTRASAMPLE_ASSOCALPHA && alpha > 0;
    // Gives the share of light an ink lets through, after undoing the premultiplication where the
    // alpha is associated.
    const auto clear = [&](uint16_t s) {
        const double ink = Share(file, x, y, s);
        return 1 - (divide ? std::min(ink / alpha, 1.0) : ink);
    };
    const double paper = clear(3);
    // Each colour is what its own ink and the black ink both let through: cyan 0.25 and black 0.5
    // give red 0.75 * 0.5 = 0.375, level 96.
    return Straight(file, x, y, clear(0) * paper, clear(1) * paper, clear(2) * paper);
}

void RangeMinus2To2(TIFF* tiff) {
    // libtiff reads these two values from its variable arguments as doubles, so they must be
    // written as doubles; a plain -2 would be misread.
    TIFFSetField(tiff, TIFFTAG_SMINSAMPLEVALUE, -2.0);
    TIFFSetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, 2.0);
}

Rgba GreyMinus2To2(const TiffFile& file, uint32_t x, uint32_t y) {
    // The tagged range replaces 0 .. 1, so values that Grey would clip stay apart: -0.5 becomes
    // 1.5 / 4 = 0.375, level 96, and 1.5 becomes 0.875, level 223.
    const double grey = Share(file, x, y, 0, -2, 2);
    return {Level(grey), Level(grey), Level(grey), 255};
}

// Colour map entries: 16-bit ones spread over the range, or 8-bit values.
uint16_t MapEntry(uint32_t index, int channel, bool wide) {
    // The channel offset keeps red, green and blue apart, so swapped channels show. Entry 1 of red
    // is 40503 in a wide map, which reads as level 158, and 40503 & 0xFF = 55 in a narrow one.
    const uint32_t value = index * 40503u + static_cast<uint32_t>(channel) * 21011u;
    return static_cast<uint16_t>(wide ? value & 0xFFFF : value & 0xFF);
}

// A template because moreTags is a plain function pointer and cannot carry the width along. Bits
// must equal the file's bit depth: libtiff takes 2^depth entries from each of the three arrays and
// would read past their end if the map were shorter.
template <int Bits, bool Wide>
void ColourMap(TIFF* tiff) {
    std::vector<uint16_t> maps[3];
    for (int c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < (1u << Bits); ++i) maps[c].push_back(MapEntry(i, c, Wide));
    TIFFSetField(tiff, TIFFTAG_COLORMAP, maps[0].data(), maps[1].data(), maps[2].data());
}

// Wide maps are read by their high byte, as libtiff's RGBA reader reads them.
template <bool Wide>
Rgba Palette(const TiffFile& file, uint32_t x, uint32_t y) {
    const auto index = static_cast<uint32_t>(file.integer(file, x, y, 0));
    // Recomputes the entries with MapEntry instead of reading the map back, so Wide must match the
    // ColourMap that wrote the file. Narrow entries are already levels and are not shifted.
    const auto level = [&](int c) { return Wide ? MapEntry(index, c, true) >> 8 : MapEntry(index, c, false); };
    return {level(0), level(1), level(2), 255};
}

// One file to write and the function that gives the pixel a decoder should return for each
// position of it.
struct LayoutCase {
    std::string name;
    TiffFile file;
    Rgba (*expect)(const TiffFile& file, uint32_t x, uint32_t y);
};

// Leaves the other fields at their defaults: 20 x 7 pixels in strips of 3 rows, so the last strip
// holds a single row.
TiffFile Integers(uint16_t bits, uint16_t samples, uint16_t photometric) {
    TiffFile file;
    file.bits = bits;
    file.samples = samples;
    file.photometric = photometric;
    file.integer = Spread;
    return file;
}

// Starts from Integers, but with the float format set both the writer and Share call `real` and
// leave `integer` unused.
TiffFile Floats(uint16_t bits, uint16_t samples, uint16_t photometric) {
    TiffFile file = Integers(bits, samples, photometric);
    file.format = SAMPLEFORMAT_IEEEFP;
    file.real = Reals;
    return file;
}

// Takes the file by value and returns the changed copy, so a variation can be written inside a
// call to add.
template <typename Change>
TiffFile With(TiffFile file, Change change) {
    change(file);
    return file;
}

std::vector<LayoutCase> Layouts() {
    std::vector<LayoutCase> cases;
    // One sample per pixel at each width from 1 to 32 covers both ways of packing: whole bytes and
    // samples that cross byte borders.
    for (uint16_t bits = 1; bits <= 32; ++bits)
        cases.push_back({"grey " + std::to_string(bits), Integers(bits, 1, PHOTOMETRIC_MINISBLACK), Grey});
    const auto add = [&](std::string name, TiffFile file, Rgba (*expect)(const TiffFile&, uint32_t, uint32_t)) {
        cases.push_back({std::move(name), file, expect});
    };
    add("grey 64", Integers(64, 1, PHOTOMETRIC_MINISBLACK), Grey);
    // libtiff wants tile sides in multiples of 16. At 20 x 7 that makes two tiles, the second with
    // 4 columns of picture and 12 of padding, which must not show up in the result.
    add("grey 12 white is zero, tiles", With(Integers(12, 1, PHOTOMETRIC_MINISWHITE), [](auto& f) { f.tile = 16; }),
        WhiteIsZero);
    add("grey 16 big-endian deflate", With(Integers(16, 1, PHOTOMETRIC_MINISBLACK), [](auto& f) {
            f.bigEndian = true;
            f.compression = COMPRESSION_ADOBE_DEFLATE;
        }), Grey);
    add("grey 24 big-endian", With(Integers(24, 1, PHOTOMETRIC_MINISBLACK), [](auto& f) { f.bigEndian = true; }), Grey);
    add("grey 32 signed", With(Integers(32, 1, PHOTOMETRIC_MINISBLACK), [](auto& f) { f.format = SAMPLEFORMAT_INT; }),
        Grey);
    add("grey 12 unassociated alpha",
        With(Integers(12, 2, PHOTOMETRIC_MINISBLACK), [](auto& f) { f.extra = EXTRASAMPLE_UNASSALPHA; }), Grey);
    add("rgb 2 planar", With(Integers(2, 3, PHOTOMETRIC_RGB), [](auto& f) { f.planar = PLANARCONFIG_SEPARATE; }), Rgb);
    add("rgb 4", Integers(4, 3, PHOTOMETRIC_RGB), Rgb);
    add("rgb 10", Integers(10, 3, PHOTOMETRIC_RGB), Rgb);
    add("rgb 12 planar", With(Integers(12, 3, PHOTOMETRIC_RGB), [](auto& f) { f.planar = PLANARCONFIG_SEPARATE; }),
        Rgb);
    add("rgb 14 planar tiles", With(Integers(14, 3, PHOTOMETRIC_RGB), [](auto& f) {
            f.planar = PLANARCONFIG_SEPARATE;
            f.tile = 16;
        }), Rgb);
    add("rgb 16 tiles lzw differencing", With(Integers(16, 3, PHOTOMETRIC_RGB), [](auto& f) {
            f.tile = 16;
            f.compression = COMPRESSION_LZW;
            // Horizontal differencing stores each sample as its difference from the same sample of
            // the pixel to the left, so the decoder must sum along the tile row before scaling to
            // 8 bits.
            f.predictor = PREDICTOR_HORIZONTAL;
        }), Rgb);
    add("rgb 24", Integers(24, 3, PHOTOMETRIC_RGB), Rgb);
    add("rgb 32 big-endian planar", With(Integers(32, 3, PHOTOMETRIC_RGB), [](auto& f) {
            f.bigEndian = true;
            f.planar = PLANARCONFIG_SEPARATE;
        }), Rgb);
    add("rgba 16 associated", With(Integers(16, 4, PHOTOMETRIC_RGB), [](auto& f) { f.extra = EXTRASAMPLE_ASSOCALPHA; }),
        Rgb);
    add("rgba 16 unassociated planar", With(Integers(16, 4, PHOTOMETRIC_RGB), [](auto& f) {
            f.extra = EXTRASAMPLE_UNASSALPHA;
            f.planar = PLANARCONFIG_SEPARATE;
        }), Rgb);
    add("grey float 16 deflate float predictor", With(Floats(16, 1, PHOTOMETRIC_MINISBLACK), [](auto& f) {
            f.compression = COMPRESSION_ADOBE_DEFLATE;
            f.predictor = PREDICTOR_FLOATINGPOINT;
        }), Grey);
    add("grey float 24", Floats(24, 1, PHOTOMETRIC_MINISBLACK), Grey);
    add("grey float 32 white is zero", Floats(32, 1, PHOTOMETRIC_MINISWHITE), WhiteIsZero);
    add("grey float 32 from -2 to 2", With(Floats(32, 1, PHOTOMETRIC_MINISBLACK), [](auto& f) {
            f.moreTags = RangeMinus2To2;
        }), GreyMinus2To2);
    add("rgb float 32 big-endian tiles", With(Floats(32, 3, PHOTOMETRIC_RGB), [](auto& f) {
            f.bigEndian = true;
            f.tile = 16;
        }), Rgb);
    add("rgb float 64", Floats(64, 3, PHOTOMETRIC_RGB), Rgb);
    add("rgba float 32 associated", With(Floats(32, 4, PHOTOMETRIC_RGB), [](auto& f) {
            f.extra = EXTRASAMPLE_ASSOCALPHA;
        }), [](const TiffFile& file, uint32_t x, uint32_t y) {
            // The alpha sample is a float too: its share is taken the float way.
            const double alpha = Share(file, x, y, 3);
            if (Level(alpha) == 0) return Rgba{255, 255, 255, 0};
            // The first pixel holds NaN, both infinities and 1.234375. Its alpha clips to 1 and
            // the colours to 0, 1 and 0, so the expected pixel is 0, 255, 0 with alpha 255.
            const auto straight = [&](uint16_t s) { return Level(std::min(Share(file, x, y, s) / alpha, 1.0)); };
            return Rgba{straight(0), straight(1), straight(2), Level(alpha)};
        });
    add("cmyk 16", Integers(16, 4, PHOTOMETRIC_SEPARATED), Cmyk);
    add("cmyk 16 planar", With(Integers(16, 4, PHOTOMETRIC_SEPARATED), [](auto& f) {
            f.planar = PLANARCONFIG_SEPARATE;
        }), Cmyk);
    // Five samples: four inks and the alpha that premultiplies them, each in a plane of its own.
    add("cmyk 16 associated planar", With(Integers(16, 5, PHOTOMETRIC_SEPARATED), [](auto& f) {
            f.extra = EXTRASAMPLE_ASSOCALPHA;
            f.planar = PLANARCONFIG_SEPARATE;
        }), Cmyk);
    add("cmyk 12 tiles", With(Integers(12, 4, PHOTOMETRIC_SEPARATED), [](auto& f) { f.tile = 16; }), Cmyk);
    add("cmyk float 32", Floats(32, 4, PHOTOMETRIC_SEPARATED), Cmyk);
    add("palette 16, 16-bit map", With(Integers(16, 1, PHOTOMETRIC_PALETTE), [](auto& f) {
            // The first template argument repeats the bit depth given to Integers; change the two
            // together. The second must agree with the one given to Palette.
            f.moreTags = ColourMap<16, true>;
        }), Palette<true>);
    add("palette 3, 8-bit map", With(Integers(3, 1, PHOTOMETRIC_PALETTE), [](auto& f) {
            f.moreTags = ColourMap<3, false>;
        }), Palette<false>);
    // The 8-bit and narrower layouts libtiff's RGBA reader reads too, read as it reads them.
    add("palette 8, 16-bit map", With(Integers(8, 1, PHOTOMETRIC_PALETTE), [](auto& f) {
            f.moreTags = ColourMap<8, true>;
        }), Palette<true>);
    add("palette 4, 8-bit map", With(Integers(4, 1, PHOTOMETRIC_PALETTE), [](auto& f) {
            f.moreTags = ColourMap<4, false>;
        }), Palette<false>);
    add("grey 8 white is zero, unassociated alpha", With(Integers(8, 2, PHOTOMETRIC_MINISWHITE), [](auto& f) {
            f.extra = EXTRASAMPLE_UNASSALPHA;
        }), WhiteIsZero);
    add("rgb 8 planar tiles", With(Integers(8, 3, PHOTOMETRIC_RGB), [](auto& f) {
            f.planar = PLANARCONFIG_SEPARATE;
            f.tile = 16;
        }), Rgb);
    // Strips too large to hold whole are read a row at a time, each plane through
    // a reader of its own.
    struct LargeStrip {
        const char* name;
        uint16_t bits, samples, planar, compression;
    };
    for (const LargeStrip& large :
         {LargeStrip{"rgb 16 one large strip, lzw differencing", 16, 3, PLANARCONFIG_CONTIG, COMPRESSION_LZW},
          LargeStrip{"rgba 16 planar, one large deflate strip a plane", 16, 4, PLANARCONFIG_SEPARATE,
                     COMPRESSION_ADOBE_DEFLATE},
          LargeStrip{"rgb 8 one large strip, lzw differencing", 8, 3, PLANARCONFIG_CONTIG, COMPRESSION_LZW},
          LargeStrip{"rgba 8 planar, one large strip a plane", 8, 4, PLANARCONFIG_SEPARATE, COMPRESSION_NONE}})
        add(large.name, With(Integers(large.bits, large.samples, PHOTOMETRIC_RGB), [&](auto& f) {
                // 640 x 480 makes strips of 1,843,200 bytes for contiguous 16-bit RGB and 307,200
                // for one plane of 8-bit RGBA, against 60 bytes at most for an 8-bit RGB row
                // triple at the default width of 20 pixels per row.
                f.width = 640;
                f.height = 480;
                f.rowsPerStrip = f.height;
                f.planar = large.planar;
                f.compression = large.compression;
                // Set only with LZW: an uncompressed file has no codec to take a predictor, and
                // the deflate case is meant to go without.
                f.predictor = large.compression == COMPRESSION_LZW ? PREDICTOR_HORIZONTAL : PREDICTOR_NONE;
                f.extra = large.samples == 4 ? EXTRASAMPLE_UNASSALPHA : 0;
            }), Rgb);
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Failures then show the case name instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class TiffLayout : public testing::TestWithParam<LayoutCase> {};

// Writes the case's file, decodes it and compares each pixel exactly with what `expect` works out
// from the same value functions. No tolerance is given, so a decoder that truncates instead of
// rounding fails.
TEST_P(TiffLayout, DecodesEverySampleRoundedTo8Bits) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    const auto path = dir / "layout.tif";
    ASSERT_TRUE(WriteTiff(path, c.file));
    const auto picture = DecodeFile(path);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), static_cast<int>(c.file.width));
    ASSERT_EQ(picture->height(), static_cast<int>(c.file.height));
    ASSERT_EQ(picture->info.bmiHeader.biBitCount, 24);
    // Alpha comes back beside the 24-bit pixels, and has to be absent, not merely opaque, when the
    // file has no extra sample.
    ASSERT_EQ(picture->alpha.empty(), c.file.extra == 0);
    const auto header = DecodeHeader(path);
    ASSERT_TRUE(header) << "the header read refuses what the decode reads";
    EXPECT_EQ(header->biWidth, picture->info.bmiHeader.biWidth);
    // A bitmap header may carry a negative height for rows stored top down, so the sign is ignored
    // here.
    EXPECT_EQ(std::abs(header->biHeight), picture->height());
    EXPECT_EQ(header->biBitCount, 24);
    int wrong = 0;
    for (uint32_t y = 0; y < c.file.height; ++y)
        for (uint32_t x = 0; x < c.file.width; ++x) {
            const Rgba expected = c.expect(c.file, x, y);
            const auto bgr = picture->Bgr(static_cast<int>(x), static_cast<int>(y));
            const int alpha = picture->alpha.empty() ? 255 : picture->Alpha(static_cast<int>(x), static_cast<int>(y));
            const bool same = bgr[2] == expected.red && bgr[1] == expected.green && bgr[0] == expected.blue &&
                              alpha == expected.alpha;
            // Counts each wrong pixel but describes just the first three; a broken 640 x 480 case
            // could otherwise print 307,200 messages.
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << bgr[2] << "," << bgr[1] << "," << bgr[0] << ","
                              << alpha << " instead of " << expected.red << "," << expected.green << ","
                              << expected.blue << "," << expected.alpha;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffLayout, testing::ValuesIn(Layouts()), [](const auto& test) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in these names. Case names must
    // therefore still differ once their other characters are replaced. The cast matters because
    // isalnum is undefined for negative char values.
    for (const char ch : test.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// A 5 x 3 grey picture, each pixel its own value.
uint64_t PixelNumber(const TiffFile& file, uint32_t x, uint32_t y, uint16_t) {
    const uint64_t level = (uint64_t{y} * file.width + x) * 16;
    // 65535 / 255 is 257, so the 16-bit file scales back to the same levels as the 8-bit one. The
    // last of the 15 pixels has level 14 * 16 = 224, which fits in 8 bits.
    return file.bits == 16 ? level * 257 : level;
}

// libtiff's RGBA reader mirrors and flips, but does not transpose, a picture by
// its orientation; the codec's own reading turns it the same way.
TEST(TiffOrientation, BothRoutesMirrorAndFlipAsLibtiffDoes) {
    struct Turn {
        uint16_t orientation;
        bool mirror;
        bool flip;
    };
    // The last four orientations would swap rows and columns. They are expected to behave like the
    // first four, so the picture stays 5 x 3 throughout.
    constexpr Turn kTurns[] = {{ORIENTATION_TOPLEFT, false, false}, {ORIENTATION_TOPRIGHT, true, false},
                               {ORIENTATION_BOTRIGHT, true, true},  {ORIENTATION_BOTLEFT, false, true},
                               {ORIENTATION_LEFTTOP, false, false}, {ORIENTATION_RIGHTTOP, true, false},
                               {ORIENTATION_RIGHTBOT, true, true},  {ORIENTATION_LEFTBOT, false, true}};
    TempDir dir;
    for (const uint16_t bits : {8, 16})
        for (const auto& turn : kTurns) {
            SCOPED_TRACE(testing::Message() << bits << " bits, orientation " << turn.orientation);
            TiffFile file = Integers(bits, 1, PHOTOMETRIC_MINISBLACK);
            file.width = 5;
            file.height = 3;
            // Two strips, of 2 rows and 1, so a flip has to move rows from one strip to the other.
            file.rowsPerStrip = 2;
            file.orientation = turn.orientation;
            file.integer = PixelNumber;
            ASSERT_TRUE(WriteTiff(dir / "turned.tif", file));
            const auto picture = DecodeFile(dir / "turned.tif");
            ASSERT_TRUE(picture);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 5; ++x) {
                    // Maps a shown pixel back to where it was stored: mirrored and flipped, (0, 0)
                    // comes from (4, 2), whose level is 224.
                    const uint32_t storedX = turn.mirror ? 4 - x : x;
                    const uint32_t storedY = turn.flip ? 2 - y : y;
                    EXPECT_EQ(picture->Bgr(static_cast<int>(x), static_cast<int>(y))[0],
                              static_cast<int>((storedY * 5 + storedX) * 16));
                }
        }
}

// A colour as the file codes it, next to the pixel it should decode to.
struct KnownColour {
    double stored[3];  // red, green and blue shares; or L*, a*, b*
    Rgba expected;
};

// One pixel per colour, its three samples coded from the colour by `code`.
std::optional<testsupport::CodecOutput> DecodeColours(
    const TempDir& dir, TiffFile file, const std::vector<KnownColour>& colours,
    const std::function<std::array<uint64_t, 3>(const KnownColour&)>& code) {
    file.width = static_cast<uint32_t>(colours.size());
    file.height = 1;
    file.samples = 3;
    // Captures `colours` and `code` by reference, which holds because the file is a local copy
    // that does not outlive this call. The sample number indexes the three codes, so `samples`
    // must stay 3.
    file.integer = [&](const TiffFile&, uint32_t x, uint32_t, uint16_t s) { return code(colours[x])[s]; };
    // An empty result covers a failed write as well as a failed decode, so callers need a single
    // check.
    if (!WriteTiff(dir / "colours.tif", file)) return std::nullopt;
    return DecodeFile(dir / "colours.tif");
}

// Compares red, green and blue within the tolerance; the alpha in `expected` is not looked at.
void ExpectColours(const testsupport::CodecOutput& picture, const std::vector<KnownColour>& colours, int tolerance) {
    for (size_t i = 0; i < colours.size(); ++i) {
        const auto bgr = picture.Bgr(static_cast<int>(i), 0);
        EXPECT_NEAR(bgr[2], colours[i].expected.red, tolerance) << "colour " << i;
        EXPECT_NEAR(bgr[1], colours[i].expected.green, tolerance) << "colour " << i;
        EXPECT_NEAR(bgr[0], colours[i].expected.blue, tolerance) << "colour " << i;
    }
}

// TIFF assumes 2 x 2 subsampling when the tag is absent, which would not match the three full
// samples per pixel that DecodeColours writes.
void FullResolutionChroma(TIFF* tiff) { TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1); }

// Rec. 601 luma and chroma, without a ReferenceBlackWhite tag: the codes span
// the 16-bit range, chroma centred on 32768.
TEST(TiffColour, YCbCrAt16Bits) {
    const std::vector<KnownColour> colours = {
        {{1, 1, 1}, {255, 255, 255, 255}}, {{0, 0, 0}, {0, 0, 0, 255}},   {{1, 0, 0}, {255, 0, 0, 255}},
        {{0, 1, 0}, {0, 255, 0, 255}},     {{0, 0, 1}, {0, 0, 255, 255}}, {{0.5, 0.25, 0.75}, {128, 64, 191, 255}}};
    TempDir dir;
    TiffFile file = Integers(16, 3, PHOTOMETRIC_YCBCR);
    file.moreTags = FullResolutionChroma;
    const auto picture = DecodeColours(dir, file, colours, [](const KnownColour& colour) {
        const auto [red, green, blue] = colour.stored;
        const double luma = 0.299 * red + 0.587 * green + 0.114 * blue;
        const auto code = [](double share, double centre) {
            // Pure red has a Cr share of (1 - 0.299) / 1.402 = 0.5, which lands at about 65535.5
            // and could round to 65536. The clamp keeps it within 16 bits.
            return static_cast<uint64_t>(std::clamp(std::lround(centre + share * 65535), 0L, 65535L));
        };
        return std::array<uint64_t, 3>{code(luma, 0), code((blue - luma) / 1.772, 32768), code((red - luma) / 1.402, 32768)};
    });
    ASSERT_TRUE(picture);
    ExpectColours(*picture, colours, 1);
}

// White, mid grey and the sRGB primaries by their L*a*b* under D50 (the
// white point a file without one has).
const std::vector<KnownColour> kLabColours = {
    {{100, 0, 0}, {255, 255, 255, 255}},     {{50, 0, 0}, {119, 119, 119, 255}},
    {{54.29, 80.80, 69.89}, {255, 0, 0, 255}}, {{87.82, -79.29, 80.99}, {0, 255, 0, 255}},
    {{29.57, 68.30, -112.03}, {0, 0, 255, 255}}};

TEST(TiffColour, CieLabAndIccLabBecomeSrgb) {
    struct Coding {
        const char* name;
        uint16_t photometric;
        uint16_t bits;
        int tolerance;
    };
    const Coding codings[] = {{"CIELab 16", PHOTOMETRIC_CIELAB, 16, 2},
                              {"ICCLab 16", PHOTOMETRIC_ICCLAB, 16, 2},
                              // Whole steps of a* and b* move a channel near 0 by up to
                              // 10 levels through the steep start of the sRGB curve.
                              {"ICCLab 8", PHOTOMETRIC_ICCLAB, 8, 10}};
    TempDir dir;
    for (const auto& coding : codings) {
        SCOPED_TRACE(coding.name);
        // ICCLab shifts a* and b* up by half the range, while CIELab stores them as signed numbers
        // in two's complement.
        const bool offset = coding.photometric == PHOTOMETRIC_ICCLAB;
        const double range = std::ldexp(1.0, coding.bits);
        // At 16 bits one unit of a* or b* is 256 codes; at 8 bits it is one code, so fractions are
        // lost.
        const double unit = coding.bits == 16 ? 256 : 1;
        const auto picture =
            DecodeColours(dir, Integers(coding.bits, 3, coding.photometric), kLabColours, [&](const KnownColour& colour) {
                const auto chroma = [&](double value) {
                    const double code = std::round(value * unit) + (offset ? range / 2 : 0);
                    // Negative codes must be wrapped before the cast, which is undefined for a
                    // negative double. At 16 bits a* = -79.29 scales to -20298: CIELab stores
                    // 65536 - 20298 = 45238, ICCLab 32768 - 20298 = 12470.
                    return static_cast<uint64_t>(code < 0 ? code + range : code);
                };
                const auto lightness = static_cast<uint64_t>(std::lround(colour.stored[0] / 100 * (range - 1)));
                return std::array<uint64_t, 3>{lightness, chroma(colour.stored[1]), chroma(colour.stored[2])};
            });
        ASSERT_TRUE(picture);
        ExpectColours(*picture, kLabColours, coding.tolerance);
    }
}

// Subsampled chroma takes less room than full samples: an uncompressed 4:2:0
// picture fits in a file half the size of its pixels.
TEST(TiffClaims, SubsampledYCbCrIsMeasuredAsStored) {
    TempDir dir;
    const auto path = dir / "subsampled.tif";
    TIFF* tiff = CreateTiff(path, 64, 64, 8, 3, PHOTOMETRIC_YCBCR);
    TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    // Blocks of four luma samples and one Cb and one Cr: mid grey throughout.
    std::vector<uint8_t> blocks(32 * 32 * 6, 128);
    ASSERT_EQ(TIFFWriteEncodedStrip(tiff, 0, blocks.data(), static_cast<tmsize_t>(blocks.size())),
              static_cast<tmsize_t>(blocks.size()));
    TIFFClose(tiff);
    // Confirms the file really is smaller than its full-size samples, with 1024 bytes spare for
    // the header and directory. Otherwise a decoder that measures by full samples could pass
    // unnoticed.
    ASSERT_LT(std::filesystem::file_size(path), 64u * 64 * 3 / 2 + 1024);
    const auto picture = DecodeFile(path);
    ASSERT_TRUE(picture);
    // The far corner lies in the last block, so the whole strip must have been read. Chroma of 128
    // is neutral and leaves the luma as grey.
    for (const int channel : picture->Bgr(63, 63)) EXPECT_NEAR(channel, 128, 1);
}

// Keeps the four samples of a CMYK file but says they are other inks, so the tag is the sole
// reason for a refusal.
void MultipleInks(TIFF* tiff) { TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK); }

// Layouts neither route reads: the header read and the decode both refuse them.
TEST(TiffRefusal, LayoutsNoRouteReadsFailCleanly) {
    const std::pair<const char*, TiffFile> refused[] = {
        {"inks other than CMYK", With(Integers(16, 4, PHOTOMETRIC_SEPARATED), [](auto& f) { f.moreTags = MultipleInks; })},
        {"8-bit floats", Floats(8, 1, PHOTOMETRIC_MINISBLACK)},
        {"float L*a*b*", Floats(32, 3, PHOTOMETRIC_CIELAB)},
    };
    TempDir dir;
    for (const auto& [name, file] : refused) {
        SCOPED_TRACE(name);
        // libtiff itself must accept the layout; otherwise the checks below could pass simply
        // because there was no proper file to read.
        ASSERT_TRUE(WriteTiff(dir / "refused.tif", file));
        EXPECT_FALSE(DecodeHeader(dir / "refused.tif"));
        EXPECT_FALSE(DecodeFile(dir / "refused.tif"));
    }
}

// Constant data, for the file that has to compress as far as deflate allows.
uint64_t Zero(const TiffFile&, uint32_t, uint32_t, uint16_t) { return 0; }

// A grey picture whose directory claims `height` rows of which only the first
// `written` rows of zeros were written.
void WritePartly(const std::filesystem::path& path, uint32_t width, uint32_t height, uint16_t bits,
                 uint16_t compression, uint32_t written) {
    TIFF* tiff = CreateTiff(path, width, height, bits, 1, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // Puts all claimed rows in one strip, which stays short when fewer rows are written.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    // Does not round up, so width * bits must be a multiple of 8.
    std::vector<uint8_t> row(size_t{width} * bits / 8);
    for (uint32_t y = 0; y < written; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
    TIFFClose(tiff);
}

// A header is held against the data the file has before a raster is allocated:
// uncompressed samples must fit in the file, compressed ones in what their
// compression can expand to.
TEST(TiffClaims, PicturesLargerThanTheirDataAreRefusedBeforeDecoding) {
    TempDir dir;
    WritePartly(dir / "whole.tif", 64, 64, 16, COMPRESSION_NONE, 64);
    EXPECT_TRUE(DecodeHeader(dir / "whole.tif"));
    // The header claims 64 * 64 * 2 = 8192 bytes of samples, but the strip holds 4096.
    WritePartly(dir / "half.tif", 64, 64, 16, COMPRESSION_NONE, 32);
    EXPECT_FALSE(DecodeHeader(dir / "half.tif")) << "half the samples are missing";
    EXPECT_FALSE(DecodeFile(dir / "half.tif"));

    // Claims 400,000,000 bytes. Even at 1032 times that needs about 387,600 compressed bytes, far
    // more than one row of 20,000 zeros leaves in the file.
    WritePartly(dir / "claims.tif", 20000, 20000, 8, COMPRESSION_ADOBE_DEFLATE, 1);
    EXPECT_FALSE(DecodeHeader(dir / "claims.tif")) << "a deflate row cannot expand to 20000 x 20000 pixels";
    EXPECT_FALSE(DecodeFile(dir / "claims.tif"));

    // One strip of a million zeros compresses close to the most deflate can (1032 times), and still decodes.
    TiffFile zeros = Integers(8, 1, PHOTOMETRIC_MINISBLACK);
    zeros.width = zeros.height = zeros.rowsPerStrip = 1024;
    zeros.compression = COMPRESSION_ADOBE_DEFLATE;
    zeros.integer = Zero;
    ASSERT_TRUE(WriteTiff(dir / "zeros.tif", zeros));
    // Checks that the file is a hard case: a ratio above 800 means the 1,048,576 samples take less
    // than 1311 bytes, directory included. A limit on expansion set too low would then refuse a
    // valid picture.
    EXPECT_GT(1024.0 * 1024 / static_cast<double>(std::filesystem::file_size(dir / "zeros.tif")), 800);
    EXPECT_TRUE(DecodeFile(dir / "zeros.tif"));
}

}  // namespace
}  // namespace codectest
