// What Open reports for PNG, WebP, HEIF and AVIF files, with each depth mode.
#include <gtest/gtest.h>

#include "component_calls.h"
#include "document/image_document.h"
#include "fixtures.h"
#include "test_support.h"

namespace {

using namespace formatstest;

// Each expected stride is the width times the whole bytes of a pixel, 4 bits counting as one byte,
// rounded up to an even number: 5 x 1 gives 6, 5 x 3 gives 16, and 722 x 3 stays 2166 although
// that is no multiple of four.
struct HeaderCase {
    const char* name;
    std::filesystem::path file;  // under the test's folder, or from the root for the corpus
    uint8_t depthMode;
    int32_t width, height, stride;
    int16_t bitsPerPixel;
};

// Each test gets a fresh folder with these files and one component, which it then uses for all its
// opens, so a header must not carry over anything from the file before.
class HeaderRead : public testing::Test {
protected:
    HeaderRead() {
        const Rgba pattern = Pattern(5, 3);
        testsupport::WriteFile(dir_ / "palette.png", PngFile(pattern, PngKind::Palette4));
        testsupport::WriteFile(dir_ / "grey.png", PngFile(pattern, PngKind::Grey8));
        testsupport::WriteFile(dir_ / "deep.png", PngFile(pattern, PngKind::Rgba16));
        // PNG bytes under a JPEG name: a choice made by extension would fail on it.
        testsupport::WriteFile(dir_ / "png-named.jpg", PngFile(pattern, PngKind::Palette4));
        testsupport::WriteFile(dir_ / "picture.webp", WebpFile(Pattern(9, 4)));
    }
    testsupport::TempDir dir_;
    imageio3::ImageIO io_{nullptr, imageio3::Services::Default()};
};

TEST_F(HeaderRead, ReportsSizeAndDepth) {
    const auto corpus = testsupport::CorpusDir();
    const HeaderCase cases[] = {
        {"palette keeps its 4 bits", "palette.png", 1, 5, 3, 6, 4},
        {"palette as 24 bits", "palette.png", 0, 5, 3, 16, 24},
        {"grey keeps its 8 bits", "grey.png", 1, 5, 3, 6, 8},
        {"16-bit colour with alpha is 24 bits", "deep.png", 1, 5, 3, 16, 24},
        {"content decides, not the name", "png-named.jpg", 1, 5, 3, 6, 4},
        {"WebP", "picture.webp", 1, 9, 4, 28, 24},
        {"HEIC photo", corpus / "heif/nokia/images/cheers_1440x960.heic", 1, 1440, 960, 4320, 24},
        {"10-bit HEIF", corpus / "heif/pillow-heif/heif/RGBA_10__128x128.heif", 1, 128, 128, 384, 24},
        {"AVIF turned by its irot", corpus / "avif/av1-avif/Microsoft/Ronda_rotate90.avif", 0, 1080, 1920, 3240, 24},
        {"AVIF whose irot comes before its extent", corpus / "avif/link-u/kimono.rotate90.avif", 0, 722, 1024, 2166,
         24},
        {"AVIF cut by its clean aperture", corpus / "avif/link-u/kimono.crop.avif", 0, 385, 330, 1156, 24},
    };
    for (const auto& c : cases) {
        // A bare name is joined to the test's folder and a rooted path is used as it is, so the
        // corpus folder has to be an absolute path.
        const auto path = c.file.has_root_directory() ? c.file : dir_.path() / c.file;
        const imageio3::ImageDesc header = OpenHeader(io_, path, c.depthMode);
        EXPECT_EQ(header.width, c.width) << c.name;
        EXPECT_EQ(header.height, c.height) << c.name;
        EXPECT_EQ(header.stride, c.stride) << c.name;
        EXPECT_EQ(header.bitsPerPixel, c.bitsPerPixel) << c.name;
        EXPECT_EQ(header.planes, 1) << c.name;
        // Open describes the raster but hands out no pixels.
        EXPECT_EQ(header.bits, nullptr) << c.name;
    }
}

// The module sizes the host's raster from the header: the decode must agree.
TEST_F(HeaderRead, TheDecodedPictureHasTheHeadersSize) {
    const auto corpus = testsupport::CorpusDir();
    // The corpus files are cropped or turned, so the size coded in the file and the size shown can
    // differ; header and decode must both use the shown one.
    for (const auto& path : {dir_ / "palette.png", dir_ / "picture.webp", corpus / "avif/link-u/kimono.crop.avif",
                             corpus / "avif/link-u/kimono.mirror-vertical.rotate270.avif"}) {
        const imageio3::ImageDesc header = OpenHeader(io_, path, 0);
        // OpenHeader gives width 0 on failure; stopping here keeps a failed open from looking like
        // a size mismatch.
        ASSERT_GT(header.width, 0) << path;
        // Decodes through a document of its own, so the sizes compared do not come from the
        // component's open file.
        imageio3::ImageDocument document(imageio3::Services::Default());
        ASSERT_EQ(document.Attach(path.string().c_str()), 1) << path;
        ASSERT_EQ(document.Load({0, 0, nullptr}), 1) << path;
        EXPECT_EQ(document.desc().width, header.width) << path;
        EXPECT_EQ(document.desc().height, header.height) << path;
    }
}

}  // namespace
