/*
 * Encodes small synthetic DIBs as JPEG, BMP and TIFF and checks the results at two levels: header
 * fields and raw bytes, and the pixels after decoding. File encodes, in-memory encodes and
 * refusals are covered. MakePattern supplies the input and Compare measures how far a decoded
 * picture strays from it, with a tolerance for JPEG and none for TIFF. The resolution checks
 * depend on rounding between pixels per metre and whole dots per inch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include <tiffio.h>

#include "codec_output.h"
#include "codec_test_util.h"
#include "jpeg_fixtures.h"
#include "test_support.h"

namespace codectest {
namespace {

using testsupport::DecodeBytes;
using testsupport::DecodeFile;
using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::TempDir;

// Includes zero, values above one byte, the top bit alone and the 16-bit maximum, so a lost byte,
// swapped bytes or sign extension would show.
constexpr std::array<uint16_t, 10> kMakerValues = {0, 1, 2, 300, 4000, 0x8000, 0xFFFF, 7, 8, 9};

// The info starts zeroed, so fields the decoder leaves alone read as 0. Callers check result to
// tell that from values really found.
JPGEXIFINFO ReadExif(const std::filesystem::path& path, int& result) {
    auto codec = CreateCodecImage();
    JPGEXIFINFO info{};
    result = codec->DecodeExif(path.string().c_str(), &info);
    return info;
}

// The picture an encoder wrote against the DIB it was given: the largest and the
// mean difference of any channel.
struct Difference {
    int worst = 0;
    double mean = 0;
};

// The loops run over the decoded size, so that picture must not be larger than the DIB. Both sides
// count y from the top, which makes a vertical flip show up as a difference.
Difference Compare(const testsupport::CodecOutput& decoded, Dib& dib) {
    Difference difference;
    for (int y = 0; y < decoded.height(); ++y)
        for (int x = 0; x < decoded.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                // The bytes are promoted to int before the subtraction, so it can go negative
                // without wrapping.
                const int d = std::abs(decoded.Bgr(x, y)[c] - dib.Bgr(x, y)[c]);
                difference.worst = std::max(difference.worst, d);
                difference.mean += d;
            }
    // The divisor is the number of channel samples: 3600 for a 40 by 30 picture.
    difference.mean /= 3.0 * decoded.width() * decoded.height();
    return difference;
}

TEST(JpegEncode, WritesQualityDensityAndMakerValues) {
    TempDir dir;
    const auto path = dir / "photo.jpg";
    Dib dib = MakePattern(40, 30, 11810, 5905);  // 300 and 150 dots per inch
    auto codec = CreateCodecImage();
    codec->jpegQuality = 90;
    for (size_t i = 0; i < kMakerValues.size(); ++i) EXPECT_TRUE(codec->SetQukaExifFlag(static_cast<int>(i), kMakerValues[i]));
    // There are ten slots, 0 to 9; the indexes just outside either end must be refused.
    EXPECT_FALSE(codec->SetQukaExifFlag(10, 1));
    EXPECT_FALSE(codec->SetQukaExifFlag(-1, 1));
    ASSERT_TRUE(Encode(*codec, path, dib));

    const auto bytes = ReadFile(path);
    const JfifHeader jfif = ReadJfif(bytes);
    EXPECT_TRUE(jfif.sawJfif);
    EXPECT_EQ(jfif.unit, 1);
    // 11810 pixels per metre times 0.0254 is 299.97, which the file stores as the whole number
    // 300.
    EXPECT_EQ(jfif.xDensity, 300);
    EXPECT_EQ(jfif.yDensity, 150);
    EXPECT_EQ(jfif.lumaTable, LumaTableFor(90));

    int result = 0;
    const JPGEXIFINFO info = ReadExif(path, result);
    ASSERT_TRUE(result);
    EXPECT_EQ(info.xResolutionNum, 300u);
    EXPECT_EQ(info.xResolutionDen, 1u);
    EXPECT_EQ(info.yResolutionNum, 150u);
    EXPECT_EQ(info.yResolutionDen, 1u);
    // In EXIF, unit 2 means inches, whereas the JFIF header above uses 1 for the same thing.
    EXPECT_EQ(info.resolutionUnit, 2);
    EXPECT_EQ(info.makerValuesPresent, 1);
    for (size_t i = 0; i < kMakerValues.size(); ++i) EXPECT_EQ(info.makerValues[i], kMakerValues[i]) << i;

    const auto decoded = DecodeFile(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 40);
    EXPECT_EQ(decoded->height(), 30);
    // Not the 11810 that went in: the file holds 300 dots per inch, and 300 / 0.0254 rounds to
    // 11811. Likewise 150 comes back as 5906, not 5905.
    EXPECT_EQ(decoded->info.bmiHeader.biXPelsPerMeter, 11811);
    EXPECT_EQ(decoded->info.bmiHeader.biYPelsPerMeter, 5906);
    EXPECT_LT(Compare(*decoded, dib).mean, 4) << "the picture keeps its orientation and colours";
}

TEST(JpegEncode, UnsetMakerValuesReadZeroAndUnknownResolutionIsAnAspectRatio) {
    TempDir dir;
    const auto path = dir / "photo.jpeg";
    Dib dib = MakePattern(9, 7);
    auto codec = CreateCodecImage();
    // Setting a single slot is enough to have the whole block of ten written, with the rest as
    // zero.
    ASSERT_TRUE(codec->SetQukaExifFlag(3, 77));
    ASSERT_TRUE(Encode(*codec, path, dib));
    const JfifHeader jfif = ReadJfif(ReadFile(path));
    // Unit 0 marks the densities as a bare ratio, here 1 to 1, because the DIB gave no pixels per
    // metre.
    EXPECT_EQ(jfif.unit, 0);
    EXPECT_EQ(jfif.xDensity, 1);
    EXPECT_EQ(jfif.yDensity, 1);
    EXPECT_EQ(jfif.lumaTable, LumaTableFor(75)) << "the default quality";
    int result = 0;
    const JPGEXIFINFO info = ReadExif(path, result);
    ASSERT_TRUE(result);
    EXPECT_EQ(info.xResolutionDen, 0u) << "no resolution tags for an unknown resolution";
    EXPECT_EQ(info.makerValuesPresent, 1);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(info.makerValues[i], i == 3 ? 77 : 0) << i;

    // A new codec is needed, since the first one still holds its maker value and would write an
    // EXIF block again.
    auto plain = CreateCodecImage();
    const auto plainPath = dir / "plain.jpg";
    ASSERT_TRUE(Encode(*plain, plainPath, dib));
    ReadExif(plainPath, result);
    EXPECT_FALSE(result) << "nothing to say, no EXIF block";
}

TEST(BmpEncode, WritesTheHeaderWithPixelsPerMetreAndTheRowsAsGiven) {
    TempDir dir;
    const auto path = dir / "picture.BMP";
    Dib dib = MakePattern(5, 3, 11810, 3937);
    auto codec = CreateCodecImage();
    // JPEG quality and maker values have no place in a BMP; the exact size and header checks below
    // show that setting them adds nothing.
    codec->jpegQuality = 10;
    ASSERT_TRUE(codec->SetQukaExifFlag(0, 5));
    ASSERT_TRUE(Encode(*codec, path, dib));
    const auto bytes = ReadFile(path);
    // File header, info header and three rows of 15 pixel bytes padded to 16 make 102 bytes.
    ASSERT_EQ(bytes.size(), 14u + 40u + 16u * 3);
    // Assembles little-endian values from bytes, so the checks depend neither on the host's byte
    // order nor on alignment.
    const auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    const auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(u32(2), bytes.size());
    EXPECT_EQ(u32(6), 0u);
    // Pixels start right after the two headers, 14 + 40 bytes, with no palette between.
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 5u);
    // A positive height means the bottom row comes first, the order in which the DIB holds its
    // rows.
    EXPECT_EQ(u32(22), 3u);
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 24);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 48u);
    // BMP stores pixels per metre itself, so the value survives exactly, without the rounding seen
    // with JPEG.
    EXPECT_EQ(u32(38), 11810u);
    EXPECT_EQ(u32(42), 3937u);
    EXPECT_EQ(u32(46), 0u);
    EXPECT_EQ(u32(50), 0u);
    // Covers the padding bytes as well as the pixels.
    EXPECT_TRUE(std::equal(dib.bits.begin(), dib.bits.end(), bytes.begin() + 54));
}

TEST(TiffEncode, WritesLosslessRgbWithTheResolution) {
    TempDir dir;
    const auto path = dir / "picture.tif";
    Dib dib = MakePattern(33, 17, 11810, 3937);  // 300 and 100 dots per inch
    auto codec = CreateCodecImage();
    ASSERT_TRUE(Encode(*codec, path, dib));

    // Read through libtiff directly, so the file is judged without relying on the codec's own
    // decoder.
    TIFF* tiff = TIFFOpen(path.string().c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, compression = 0, photometric = 0, unit = 0;
    float x = 0, y = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y);
    EXPECT_EQ(width, 33u);
    EXPECT_EQ(height, 17u);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(compression, COMPRESSION_LZW);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(unit, RESUNIT_INCH);
    EXPECT_FLOAT_EQ(x, 300);
    EXPECT_FLOAT_EQ(y, 100);
    std::vector<uint8_t> row(TIFFScanlineSize(tiff));
    for (uint32_t line = 0; line < height; ++line) {
        // A failed read or a wrong sample ends the test at once rather than reporting thousands of
        // mismatches.
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), line, 0), 1);
        for (uint32_t column = 0; column < width; ++column) {
            const uint8_t* bgr = dib.Bgr(column, line);
            // TIFF samples run red, green, blue and the DIB's blue, green, red, so the indexes are
            // crossed.
            ASSERT_EQ(row[column * 3], bgr[2]) << column << ", " << line;
            ASSERT_EQ(row[column * 3 + 1], bgr[1]) << column << ", " << line;
            ASSERT_EQ(row[column * 3 + 2], bgr[0]) << column << ", " << line;
        }
    }
    TIFFClose(tiff);

    const auto decoded = DecodeFile(path);
    ASSERT_TRUE(decoded);
    // LZW loses nothing, so even the largest difference must be 0.
    EXPECT_EQ(Compare(*decoded, dib).worst, 0);
    EXPECT_EQ(decoded->info.bmiHeader.biXPelsPerMeter, 11811);
    // 100 / 0.0254 is 3937.008, so this value survives the trip through dots per inch, while 11810
    // above becomes 11811.
    EXPECT_EQ(decoded->info.bmiHeader.biYPelsPerMeter, 3937);
}

TEST(Encode, ChoosesTheFormatByExtension) {
    TempDir dir;
    Dib dib = MakePattern(6, 4);
    // The first byte identifies the format: 0xFF opens a JPEG marker, 'I' a little-endian TIFF and
    // 'B' a bitmap. Mixed-case extensions are included because the match must ignore case.
    const struct {
        const char* name;
        bool written;
        uint8_t first;
    } cases[] = {
        {"a.JPG", true, 0xFF}, {"b.Jpeg", true, 0xFF}, {"c.tif", true, 'I'}, {"d.tiff", true, 'I'},
        {"e.bmp", true, 'B'},  {"f.png", false, 0},    {"g.gif", false, 0},  {"noextension", false, 0},
    };
    for (const auto& c : cases) {
        auto codec = CreateCodecImage();
        const auto path = dir / c.name;
        EXPECT_EQ(Encode(*codec, path, dib) != 0, c.written) << c.name;
        // A refused extension must not leave even an empty file behind.
        EXPECT_EQ(std::filesystem::exists(path), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(ReadFile(path)[0], c.first) << c.name;
        }
    }
    auto codec = CreateCodecImage();
    // A missing header and missing pixels are each refused, even though the extension is one that
    // can be written.
    EXPECT_FALSE(codec->EncodeImage((dir / "h.jpg").string().c_str(), nullptr, dib.bits.data()));
    EXPECT_FALSE(codec->EncodeImage((dir / "i.jpg").string().c_str(), &dib.info, nullptr));
    Dib grey = MakePattern(6, 4);
    // Only the declared depth changes; the encoder must refuse it from the header, without looking
    // at the pixels.
    grey.info.bmiHeader.biBitCount = 8;
    EXPECT_FALSE(Encode(*codec, dir / "j.jpg", grey));
}

// In-memory encodes take the rows top row first, as a host's raster lies.
std::vector<uint8_t> TopRowFirst(const std::vector<uint8_t>& bits, size_t stride) {
    std::vector<uint8_t> rows(bits.size());
    const size_t height = bits.size() / stride;
    for (size_t row = 0; row < height; ++row)
        std::copy_n(bits.begin() + static_cast<std::ptrdiff_t>((height - 1 - row) * stride), stride,
                    rows.begin() + static_cast<std::ptrdiff_t>(row * stride));
    return rows;
}

TEST(Encode, ToMemoryInEveryWrittenFormat) {
    Dib dib = MakePattern(7, 5);
    const struct {
        uint32_t type;
        // A negative tolerance means only the encode is checked. TIFF gets 0, which the
        // less-or-equal comparison below still lets an exact picture meet.
        double meanTolerance;
    } cases[] = {{imgcodec::kTypeBmp, -1}, {imgcodec::kTypeJpeg, 4}, {imgcodec::kTypeTiff, 0}};
    // One codec serves all the formats in turn, so a leftover from one encode would disturb the
    // next.
    auto codec = CreateCodecImage();
    const auto rows = TopRowFirst(dib.bits, dib.stride);
    for (const auto& c : cases) {
        uint8_t* out = nullptr;
        int32_t size = 0;
        ASSERT_TRUE(codec->EncodeImage(&out, &size, c.type, &dib.info, rows.data())) << c.type;
        ASSERT_NE(out, nullptr);
        ASSERT_GT(size, 0);
        if (c.meanTolerance < 0) continue;  // BMP decoding is not this suite's subject
        // The bytes are copied into a vector before the next encode reuses out and size.
        const auto decoded = DecodeBytes({out, out + size}, c.type);
        ASSERT_TRUE(decoded) << c.type;
        EXPECT_LE(Compare(*decoded, dib).mean, c.meanTolerance) << c.type;
    }
    uint8_t* out = nullptr;
    int32_t size = 0;
    // None of these type values has an encoder, so the call must fail even with a good header and
    // pixels.
    for (uint32_t type : {0u, 2u, 5u, 6u, 99u})
        EXPECT_FALSE(codec->EncodeImage(&out, &size, type, &dib.info, dib.bits.data())) << type;
}

// A raster whose rows lie closer than DIB rows says so in biSizeImage; the
// encoders walk it at that stride and read nothing past it.
TEST(Encode, HonoursAStrideGivenByTheImageSize) {
    constexpr uint32_t kWidth = 2, kHeight = 3;
    Dib dib = MakePattern(kWidth, kHeight);
    // Two pixels take 6 bytes, with no padding; the DIB's own rows take 8.
    std::vector<uint8_t> packed(6 * kHeight);
    // Rows are copied in reverse because the DIB stores the bottom one first and a memory encode
    // expects the top one.
    for (uint32_t row = 0; row < kHeight; ++row)
        std::memcpy(packed.data() + row * 6, dib.bits.data() + (kHeight - 1 - row) * dib.stride, 6);
    BITMAPINFO header = dib.info;
    // 18 bytes over 3 rows tells the encoder that the stride is 6. At the usual 8 it would run
    // past the end of packed.
    header.bmiHeader.biSizeImage = static_cast<uint32_t>(packed.size());
    auto codec = CreateCodecImage();
    uint8_t* out = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(codec->EncodeImage(&out, &size, imgcodec::kTypeTiff, &header, packed.data()));
    const auto decoded = DecodeBytes({out, out + size});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Compare(*decoded, dib).worst, 0);

    // 17 does not divide by 3 rows, so no stride can be derived.
    header.bmiHeader.biSizeImage = 17;  // not whole rows
    EXPECT_FALSE(codec->EncodeImage(&out, &size, imgcodec::kTypeTiff, &header, packed.data()));
    // 9 bytes over 3 rows gives a stride of 3, less than the 6 that two pixels need.
    header.bmiHeader.biSizeImage = 3 * kHeight;  // rows shorter than their pixels
    EXPECT_FALSE(codec->EncodeImage(&out, &size, imgcodec::kTypeTiff, &header, packed.data()));
}

// A file encode of rows top row first (a negative height) at the stride that
// biSizeImage gives writes the file the bottom-up DIB of the same pixels gives:
// the bytes between the rows never reach it, and a BMP's rows are padded with 0.
TEST(Encode, ATopDownDibAtItsOwnStrideWritesTheFileOfTheBottomUpDib) {
    TempDir dir;
    // The strides include the usual padded one (5 pixels in 16 bytes), wider ones (1 in 9, 5 in
    // 20) and ones shorter than a DIB row (2 in 6, 7 in 22). Several are not multiples of four.
    const struct {
        uint32_t width;
        size_t stride;
    } layouts[] = {{1, 4}, {1, 9}, {2, 6}, {5, 16}, {5, 20}, {7, 22}};
    for (const auto& layout : layouts) {
        constexpr uint32_t kHeight = 4;
        Dib dib = MakePattern(layout.width, kHeight, 11811, 3937);
        // The filler stays in the gaps between rows, so an encoder that copies whole strides would
        // leak 0xAB into its file and fail the comparison.
        std::vector<uint8_t> rows(layout.stride * kHeight, 0xAB);
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(rows.data() + y * layout.stride, dib.Bgr(0, y), size_t{layout.width} * 3);
        BITMAPINFO topDown = dib.info;
        // The sign carries only the row order; the picture still has four rows.
        topDown.bmiHeader.biHeight = -static_cast<int32_t>(kHeight);
        topDown.bmiHeader.biSizeImage = static_cast<uint32_t>(rows.size());
        for (const char* extension : {"jpg", "bmp", "tif"}) {
            SCOPED_TRACE(std::to_string(layout.width) + "/" + std::to_string(layout.stride) + "." + extension);
            const auto fromDib = dir / (std::string("dib.") + extension);
            const auto fromRows = dir / (std::string("rows.") + extension);
            for (const auto& [path, header, bits] : {std::tuple{fromDib, &dib.info, dib.bits.data()},
                                                     std::tuple{fromRows, &topDown, rows.data()}}) {
                // Both files are written with a new codec and equal settings, so a difference can
                // come only from the layout of the rows.
                auto codec = CreateCodecImage();
                codec->jpegQuality = 90;
                ASSERT_TRUE(codec->SetQukaExifFlag(3, 77));
                ASSERT_TRUE(codec->EncodeImage(path.string().c_str(), header, bits));
            }
            // Comparing whole files covers metadata and padding too, and works for JPEG because
            // equal pixels at equal settings give equal bytes.
            EXPECT_EQ(ReadFile(fromRows), ReadFile(fromDib));
        }
    }
    // In memory the rows are always top row first; a negative height is refused.
    Dib dib = MakePattern(2, 2);
    // Here a file encode would accept the sign as top row first.
    dib.info.bmiHeader.biHeight = -2;
    auto codec = CreateCodecImage();
    uint8_t* out = nullptr;
    int32_t size = 0;
    EXPECT_FALSE(codec->EncodeImage(&out, &size, imgcodec::kTypeTiff, &dib.info, dib.bits.data()));
}

TEST(AtomicWrite, LeavesEverythingAsItWasWhenTheWriteFails) {
    TempDir dir;
    Dib dib = MakePattern(16, 16);
    std::filesystem::create_directory(dir / "folder.jpg");
    testsupport::WriteFile(dir / "keep.jpg", {'o', 'l', 'd'});
    // Taken after the setup, so the comparison below shows both leftover temporary files and
    // vanished entries.
    const auto before = Listing(dir.path());
    // Three ways for the write to fail: the target is itself a directory, its parent does not
    // exist, and its parent is a regular file.
    for (const auto& target : {dir / "folder.jpg", dir / "missing" / "photo.jpg", dir / "keep.jpg" / "photo.jpg"}) {
        auto codec = CreateCodecImage();
        EXPECT_FALSE(Encode(*codec, target, dib)) << target;
    }
    EXPECT_EQ(Listing(dir.path()), before);
    // The listing would not reveal a file left inside the folder if it names only top-level
    // entries, so the folder is checked separately.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.jpg"));
    EXPECT_EQ(ReadFile(dir / "keep.jpg"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace codectest
