// The reference host's convert command, run as the user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "file_readers.h"
#include "png_io.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPicture = testsupport::CorpusDir() / "bmp/bmpsuite/g/rgb24.bmp";  // 127 x 64

// The shell splits the string, which is how one string carries several arguments. Output is
// discarded, so the exit code is all that a test learns from the process itself.
int Convert(const std::string& arguments) {
    const std::string command = std::string(IMAGEIO_EXE) + " convert " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code. Anything but a normal exit becomes -1,
    // which no exit code can equal, so it is not mistaken for 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height of a BMP's info header.
std::pair<int32_t, int32_t> BmpSize(const fs::path& path) {
    const auto bytes = testsupport::ReadFile(path);
    // 54 is the 14-byte file header plus the 40-byte info header. A shorter file gives 0 x 0,
    // which matches none of the expected sizes.
    if (bytes.size() < 54) return {0, 0};
    int32_t width = 0;
    int32_t height = 0;
    std::memcpy(&width, bytes.data() + 18, 4);
    std::memcpy(&height, bytes.data() + 22, 4);
    // A top-down BMP stores a negative height; the tests compare magnitudes only.
    return {width, std::abs(height)};
}

// The pixel bytes of an uncompressed 24-bit bottom-up BMP, rows without padding.
std::vector<uint8_t> BmpPixels(const fs::path& path) {
    const auto bytes = testsupport::ReadFile(path);
    const auto [width, height] = BmpSize(path);
    uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 10, 4);
    // Rows are padded to multiples of 4 bytes: 127 pixels take 381 bytes and lie 384 apart, while
    // 48 pixels take 144 and need no padding.
    const size_t stride = static_cast<size_t>((width * 3 + 3) & ~3);
    std::vector<uint8_t> pixels;
    for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
        const size_t start = offset + row * stride;
        // A file cut short gives an empty vector, which the callers' size checks turn into a
        // failure instead of a read past the end.
        if (start + static_cast<size_t>(width) * 3 > bytes.size()) return {};
        pixels.insert(pixels.end(), bytes.begin() + static_cast<ptrdiff_t>(start),
                      bytes.begin() + static_cast<ptrdiff_t>(start + static_cast<size_t>(width) * 3));
    }
    return pixels;
}

TEST(ConvertCommand, UsageErrorsExitWith2) {
    testsupport::TempDir dir;
    const std::string in = kPicture.string();
    const std::string out = (dir / "out.bmp").string();
    // Too few paths, one too many, a missing or incomplete size, two sizes at once, values either
    // side of 1 to 100, and a size combined with --alpha. Read as width x height, 0x10 is a width
    // of 0.
    const std::string cases[] = {
        "",
        in,
        in + " " + out + " extra",
        in + " " + out + " --fit",
        in + " " + out + " --fit 0x10",
        in + " " + out + " --fit 10",
        in + " " + out + " --fit 10x10 --fill 10x10",
        in + " " + out + " --quality 0",
        in + " " + out + " --quality 101",
        in + " " + out + " --dpi x",
        in + " " + out + " --alpha --fit 10x10",
    };
    for (const auto& arguments : cases) EXPECT_EQ(Convert(arguments), 2) << arguments;
    // A rejected command line must not leave an output file behind, even where the paths
    // themselves were usable.
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
}

TEST(ConvertCommand, AnUnreadableInputOrRefusedOutputExitsWith1) {
    testsupport::TempDir dir;
    // Neither input is created in the new directory. The argument lists are well formed, so the
    // result is 1 and not the 2 of a usage error.
    EXPECT_EQ(Convert((dir / "missing.bmp").string() + " " + (dir / "out.bmp").string()), 1);
    EXPECT_EQ(Convert((dir / "not-a-picture.xyz").string() + " " + (dir / "out.bmp").string()), 1);
}

// googletest builds a new fixture object for each test, so names such as plain.bmp can be reused
// between tests without meeting an earlier result.
class ConvertEndToEnd : public testing::Test {
protected:
    testsupport::TempDir dir_;
};

TEST_F(ConvertEndToEnd, WritesTheSizeAndResolutionAskedFor) {
    // 200 dpi is 200 / 0.0254 = 7874 pixels per metre; 11810 is expected wherever --dpi is absent.
    // The fit case expects the full 64 x 64, not the roughly 64 x 32 that keeping the proportions
    // of 127 x 64 would give.
    struct Case { const char* options; const char* name; int32_t width; int32_t height; double pelsPerMetre; } const cases[] = {
        {"", "plain.bmp", 127, 64, 11810},
        {"--dpi 200", "dpi.bmp", 127, 64, 7874},
        {"--fit 64x64", "fit.bmp", 64, 64, 11810},
        {"--fill 50x40", "fill.bmp", 50, 40, 11810},
        {"--alpha", "alpha.bmp", 127, 64, 11810},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto out = dir_ / c.name;
        ASSERT_EQ(Convert(kPicture.string() + " " + out.string() + " " + c.options), 0);
        EXPECT_EQ(BmpSize(out), std::make_pair(c.width, c.height));
        const auto resolution = writingtest::BmpResolution(out.string());
        ASSERT_TRUE(resolution.has_value());
        EXPECT_EQ(resolution->x, c.pelsPerMetre);
    }
    // The plain conversion keeps every pixel of the source.
    const auto source = BmpPixels(kPicture);
    // Checked first because BmpPixels returns an empty vector for a truncated file, and two empty
    // vectors would compare equal below.
    ASSERT_EQ(source.size(), 127u * 64 * 3);
    EXPECT_EQ(BmpPixels(dir_ / "plain.bmp"), source);
}

TEST_F(ConvertEndToEnd, AlphaLaysTranslucentPixelsOnWhite) {
    // 48 x 48 with hundreds of translucent pixels, whose colour without --alpha is not on white.
    const auto icon = testsupport::CorpusDir() / "ico/image-rs/multiple_entries_with_different_bit_depth.ico";
    const auto reference = testsupport::ReadPng(icon.string() + ".png");
    ASSERT_TRUE(reference.has_value());
    // The loop reads want[3] as alpha, so a reference with three channels would be misread.
    ASSERT_EQ(reference->channels, 4u);
    const auto flattened = dir_ / "flattened.bmp";
    const auto plain = dir_ / "plain.bmp";
    ASSERT_EQ(Convert(icon.string() + " " + flattened.string() + " --alpha"), 0);
    ASSERT_EQ(Convert(icon.string() + " " + plain.string()), 0);
    const auto withAlpha = BmpPixels(flattened);
    const auto withoutAlpha = BmpPixels(plain);
    // Both sizes are settled before the loop, which indexes the two vectors without further
    // checks.
    ASSERT_EQ(withAlpha.size(), 48u * 48 * 3);
    ASSERT_EQ(withoutAlpha.size(), withAlpha.size());
    int translucentAndDifferent = 0;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            const uint8_t* want = reference->Pixel(x, y);
            // BmpPixels starts with the bottom row and the reference with the top one, so y = 0 is
            // found at row 47, byte 47 * 48 * 3 = 6768.
            const size_t at = ((47 - y) * 48 + x) * 3;
            const unsigned a = want[3];
            for (int c = 0; c < 3; ++c) {
                // Ordinary blending over white: alpha 255 leaves the colour, alpha 0 gives 255,
                // and black at alpha 128 gives 127.
                const double onWhite = (want[c] * a + 255.0 * (255 - a)) / 255.0;
                // The reference is red first and the BMP blue first, hence at + 2 - c. The
                // tolerance leaves room for rounding.
                ASSERT_NEAR(withAlpha[at + 2 - static_cast<size_t>(c)], onWhite, 1.5) << x << "," << y;
                // Counts colour values, not pixels, where the plain conversion is clearly off the
                // blend. Without enough of them the test would pass even if --alpha did nothing.
                translucentAndDifferent += a < 255 && std::abs(withoutAlpha[at + 2 - static_cast<size_t>(c)] - onWhite) > 8;
            }
        }
    EXPECT_GT(translucentAndDifferent, 100);
}

TEST_F(ConvertEndToEnd, JpegTakesTheQuality) {
    const auto out = dir_ / "out.jpg";
    ASSERT_EQ(Convert(kPicture.string() + " " + out.string() + " --quality 80"), 0);
    // Both tables come out of libjpeg, so no table has to be written down here. A file that cannot
    // be read gives nullopt, which differs from every table.
    EXPECT_EQ(writingtest::JpegLuminanceTable(out.string()), writingtest::StandardLuminanceTable(80));
}

}  // namespace
