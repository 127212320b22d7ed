// A keepAlpha load of a picture with transparency: 32 bits, the alpha plane in
// the fourth byte, the colours as stored (white where alpha is 0).
#include <gtest/gtest.h>

#include "../codec_containers/fixtures.h"
#include "document/image_document.h"
#include "fixtures.h"
#include "png_io.h"
#include "test_support.h"

namespace {

using namespace formatstest;

struct AlphaCase {
    const char* name;
    std::vector<uint8_t> file;
};

// Holds only for 32-bit rasters, whose bytes run blue, green, red, alpha. In a 7-pixel-wide
// picture the stride is 28, so pixel (2, 3) starts at byte 3 * 28 + 8 = 92.
const uint8_t* Pixel(const imageio3::ImageDesc& desc, uint32_t x, uint32_t y) {
    return desc.bits + static_cast<size_t>(y) * static_cast<size_t>(desc.stride) + size_t{x} * 4;
}

// Checks the shape that Pixel depends on. A failed assertion ends this helper, not the test that
// called it.
void ExpectKeptAlpha(const imageio3::ImageDocument& document, uint32_t width, uint32_t height) {
    const imageio3::ImageDesc& desc = document.desc();
    ASSERT_EQ(desc.bitsPerPixel, 32);
    ASSERT_EQ(desc.width, static_cast<int32_t>(width));
    ASSERT_EQ(desc.height, static_cast<int32_t>(height));
    // Four bytes a pixel need no padding at the end of a row, so 7 pixels give exactly 28.
    EXPECT_EQ(desc.stride, static_cast<int32_t>(width * 4));
}

TEST(KeepAlpha, PngAndWebpKeepTheirAlpha) {
    testsupport::TempDir dir;
    const Rgba pattern = Pattern(7, 5);
    // The 16-bit file must give the same 8-bit values as the others: a sample of 40 is stored as
    // 10152 and has to come back as 40, not as its high byte 39.
    const AlphaCase cases[] = {
        {"rgba8.png", PngFile(pattern, PngKind::Rgba8)},
        {"rgba16.png", PngFile(pattern, PngKind::Rgba16)},
        {"lossless.webp", WebpFile(pattern)},
    };
    for (const auto& c : cases) {
        const auto path = dir / c.name;
        testsupport::WriteFile(path, c.file);
        imageio3::ImageDocument document(imageio3::Services::Default());
        ASSERT_EQ(document.Attach(path.string().c_str()), 1) << c.name;
        ASSERT_EQ(document.Load({1, 0, nullptr}), 1) << c.name;
        ExpectKeptAlpha(document, pattern.width, pattern.height);
        for (uint32_t y = 0; y < pattern.height; ++y)
            for (uint32_t x = 0; x < pattern.width; ++x) {
                const uint8_t* ours = Pixel(document.desc(), x, y);
                const uint8_t* stored = pattern.at(x, y);
                // The pattern is stored red first and the raster blue first, so bytes 0 and 2
                // change places. Pixel (1, 0), stored as 61, 30, 192, 128, must read 192, 30, 61,
                // 128: half-transparent colours are not multiplied by alpha. Pixel (0, 0) has
                // alpha 0 and must read 255, 255, 255, 0.
                const bool clear = stored[3] == 0;
                EXPECT_EQ(ours[3], stored[3]) << c.name << " alpha at " << x << "," << y;
                EXPECT_EQ(ours[0], clear ? 255 : stored[2]) << c.name << " blue at " << x << "," << y;
                EXPECT_EQ(ours[1], clear ? 255 : stored[1]) << c.name << " green at " << x << "," << y;
                EXPECT_EQ(ours[2], clear ? 255 : stored[0]) << c.name << " red at " << x << "," << y;
            }
    }
}

// The formats the codec decodes when their pixels are fetched hand the alpha
// over with them.
TEST(KeepAlpha, FormatsDecodedWhenFetchedKeepTheirAlpha) {
    testsupport::TempDir dir;
    for (const auto& picture : containertest::AlphaPictures()) {
        const auto path = dir / picture.name;
        testsupport::WriteFile(path, picture.bytes);
        imageio3::ImageDocument document(imageio3::Services::Default());
        ASSERT_EQ(document.Attach(path.string().c_str()), 1) << picture.name;
        ASSERT_EQ(document.Load({1, 0, nullptr}), 1) << picture.name;
        ExpectKeptAlpha(document, 2, 2);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x) {
                const uint8_t* ours = Pixel(document.desc(), x, y);
                // The expected alpha values are listed row by row, two to a row.
                const uint8_t alpha = picture.alpha[y * 2 + x];
                EXPECT_EQ(ours[3], alpha) << picture.name << " alpha at " << x << "," << y;
                if (alpha == 0) {
                    // The bitwise AND is 255 only when all three colours are 255. Colours of the
                    // other pixels are not checked here.
                    EXPECT_EQ(ours[0] & ours[1] & ours[2], 255) << picture.name << " white at " << x << "," << y;
                }
            }
    }
}

// The alpha plane of an AV1 picture against an independent decoder's.
TEST(KeepAlpha, AvifKeepsItsAlpha) {
    const auto corpus = testsupport::CorpusDir();
    const auto path = corpus / "avif/libavif/circle_custom_properties.avif";
    const auto reference = testsupport::ReadPng(corpus / "refs/avif/libavif/circle_custom_properties.avif.png");
    // Without a fourth channel, index 3 of a reference pixel would not be its alpha.
    ASSERT_TRUE(reference && reference->channels == 4);
    imageio3::ImageDocument document(imageio3::Services::Default());
    ASSERT_EQ(document.Attach(path.string().c_str()), 1);
    ASSERT_EQ(document.Load({1, 0, nullptr}), 1);
    ExpectKeptAlpha(document, reference->width, reference->height);
    int differing = 0, clear = 0;
    for (uint32_t y = 0; y < reference->height; ++y)
        for (uint32_t x = 0; x < reference->width; ++x) {
            // Differences are counted, so a bad plane gives one failure with a total and not one
            // for each pixel.
            differing += Pixel(document.desc(), x, y)[3] != reference->Pixel(x, y)[3];
            clear += reference->Pixel(x, y)[3] == 0;
        }
    EXPECT_EQ(differing, 0);
    // Keeps the comparison meaningful: if the reference were opaque throughout, a decode that lost
    // its alpha could still match.
    EXPECT_GT(clear, 0) << "the picture has transparent pixels";
}

// Without keepAlpha the same file gives 24 bits, transparent pixels white.
TEST(KeepAlpha, WithoutItTheRasterIs24Bits) {
    testsupport::TempDir dir;
    const auto path = dir / "alpha.webp";
    testsupport::WriteFile(path, WebpFile(Pattern(7, 5)));
    imageio3::ImageDocument document(imageio3::Services::Default());
    ASSERT_EQ(document.Attach(path.string().c_str()), 1);
    ASSERT_EQ(document.Load({0, 0, nullptr}), 1);
    EXPECT_EQ(document.desc().bitsPerPixel, 24);
    // The blue of pixel (0, 0), which has alpha 0. The pattern holds 200 there, so 255 shows that
    // the pixel was made white.
    EXPECT_EQ(document.desc().bits[0], 255);
}

}  // namespace
