// Fit and fill of real JPEG files through the real codec: the picture reaches the
// resampler reduced, never smaller than what the resampler makes of it, and the
// delivery looks like the one made from the whole picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "component/image_io.h"
#include "protocol/sibling_slots.h"
#include "raster/fit_geometry.h"
#include "raster/image_desc.h"
#include "raster/info_header.h"
#include "double_module.h"
#include "rasters.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;

// Delivers pictures through Open and Read and compares a reduced decode with the whole picture in
// two ways. With the resampler double, the sizes passed to the resampler are held against fixed
// numbers and against FitGeometry's answer for the whole picture. With the resampler from LibDir,
// a JPEG and a copy of its decoded pixels in another format are delivered into equal rasters,
// whose colours or placement must agree. OpenAndRead is the path the deliveries share, while
// DecodedWidth loads the same file into a document of its own to show at what width it was
// decoded.
class ReducedDelivery : public testing::Test {
protected:
    int32_t OpenAndRead(const std::filesystem::path& path, uint8_t deliveryMode, ImageDesc& host) {
        OpenRequest open{};
        open.size = sizeof open;
        ImageDesc header{};
        // A failed Open returns 0, the same as a refused Read, so callers need to test for 1 only.
        // io_ is reused, and a further call simply opens the next path on it.
        if (!io_.Open(path.string().c_str(), &open, 1, &header)) return 0;
        ReadRequest read{};
        read.size = sizeof read;
        read.deliveryMode = deliveryMode;
        return CallSlot<ReadFn>(&io_, kSlotRead, &read, int32_t{1}, &host, static_cast<void*>(nullptr), int32_t{0});
    }

    testsupport::TempDir folder_;
    ImageIO io_{nullptr, Services::Default()};
};

class WithTheResamplerDouble : public ReducedDelivery {
protected:
    // io_ belongs to the base class, so it is built before this search path is set and destroyed
    // after it.
    testsupport::ScopedSearchPath search_{testsupport::DoublesDir()};
    testsupport::DoubleModule resampler_{siblings::resample::kFile};
};

TEST_F(WithTheResamplerDouble, TheResamplerOnlyShrinksTheReducedPicture) {
    struct Case {
        const char* name;
        int32_t width, height;  // the JPEG
        uint8_t mode;
        int32_t hostWidth, hostHeight;
        int32_t sourceWidth, sourceHeight;  // what reaches the resampler
    };
    // Reduced sides are rounded up: 1203 / 8 = 150.4 gives 151 and 802 / 8 = 100.3 gives 101. The
    // quarter is 301 x 201 and the half 602 x 401. A target side of 160 is already past the
    // eighth's 151 and takes the quarter; 1000 is past the half's 602 and takes the whole picture.
    const Case cases[] = {
        {"fit at an eighth", 1203, 802, 1, 150, 100, 151, 101},
        {"fill turned at an eighth", 1203, 802, 2, 100, 150, 151, 101},
        {"fill past the target at a half", 1203, 802, 5, 300, 300, 602, 401},
        {"portrait fit turned at an eighth", 802, 1203, 4, 150, 100, 101, 151},
        {"fit at a quarter", 1203, 802, 1, 160, 240, 301, 201},
        {"fit larger than an eighth", 1203, 802, 4, 1000, 1000, 1203, 802},
    };
    for (const Case& c : cases) {
        const auto path = folder_ / (std::string(c.name) + ".jpg");
        deliverytest::WriteSmoothPicture(path, c.width, c.height);
        Raster host(c.hostWidth, c.hostHeight, (c.hostWidth * 3 + 1) & ~1, 24, 0);
        // Drops the calls of the previous case, so that the count of one below speaks for this
        // delivery alone.
        resampler_.ClearCalls();
        ASSERT_EQ(OpenAndRead(path, c.mode, host.desc), 1) << c.name;
        const auto calls = resampler_.CallsOf(siblings::resample::kResample);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        const int64_t* seen = calls[0].observed;  // source width, height, intermediate width, height
        EXPECT_EQ(seen[0], c.sourceWidth) << c.name;
        EXPECT_EQ(seen[1], c.sourceHeight) << c.name;
        // An intermediate size above the source size would mean that the resampler had to enlarge,
        // and the delivery would lose detail the file still has.
        EXPECT_LE(seen[2], seen[0]) << c.name;
        EXPECT_LE(seen[3], seen[1]) << c.name;
        // Modes 1 and 4 fit and modes 2 and 5 fill; the table uses no other.
        const FitMode mode = c.mode == 1 || c.mode == 4 ? FitMode::Fit : FitMode::Fill;
        // The size the undivided picture would be scaled to is the lower bound for the reduced
        // one. Filling 300 x 300 from 1203 x 802 takes 450 x 300, so the quarter at 301 x 201
        // would be too small and the half at 602 x 401 serves.
        const FitCandidate whole = FitGeometry(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height),
                                               static_cast<uint32_t>(c.hostWidth),
                                               static_cast<uint32_t>(c.hostHeight), mode);
        EXPECT_GE(static_cast<uint64_t>(seen[0]), whole.width) << c.name;
        EXPECT_GE(static_cast<uint64_t>(seen[1]), whole.height) << c.name;
    }
}

// The width a document decodes `path` at for a resampled delivery of `mode` into `host`.
int32_t DecodedWidth(const std::filesystem::path& path, uint8_t mode, const ImageDesc& host) {
    // Takes the same mode and host raster as the delivery, because the load gets both to choose
    // its reduction by. A separate document leaves io_ untouched.
    ImageDocument document(Services::Default());
    if (!document.Attach(path.string().c_str()) || !document.Load(LoadOptions{0, mode, &host})) return 0;
    return document.desc().width;
}

// Peak signal-to-noise ratio in decibels over the three colour channels, with 255 as the peak.
// Each raster is stepped by its own stride and the row ends are skipped. The size is taken from a,
// so b must be at least as large.
double Psnr(const Raster& a, const Raster& b) {
    double squares = 0;
    for (int32_t y = 0; y < a.desc.height; ++y)
        for (int32_t x = 0; x < a.desc.width * 3; ++x) {
            const double d = a.bytes[static_cast<size_t>(y * a.desc.stride + x)] -
                             b.bytes[static_cast<size_t>(y * b.desc.stride + x)];
            squares += d * d;
        }
    const double mse = squares / (3.0 * a.desc.width * a.desc.height);
    // Equal pictures have no error to divide by; 99 stands in for the infinite ratio and passes
    // any threshold used here.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The same pixels as `jpeg`, decoded whole, in a file of another format, which is
// never reduced.
void WriteWholeCopy(const std::filesystem::path& jpeg, const std::filesystem::path& copy) {
    auto codec = CreateCodecImage();
    // A failed ASSERT returns from this helper only, and the calling test runs on.
    ASSERT_TRUE(codec->DecodeImage(jpeg.string().c_str()));
    BITMAPINFO info{};
    ASSERT_TRUE(codec->GetBITMAPINFO(&info));
    std::vector<uint8_t> bits(codec->GetImgBitsBufSize());
    // The row order must be set before the pixels are fetched, as the fetch fills the buffer in
    // one go; the && skips the fetch if the setting fails.
    ASSERT_TRUE(codec->SetTopDownBottomUp(1) && codec->GetImgBitsBuffer(bits.data()));
    ASSERT_TRUE(codec->EncodeImage(copy.string().c_str(), &info, bits.data()));
}

class WithTheRealResampler : public ReducedDelivery {
protected:
    testsupport::ScopedSearchPath search_{testsupport::LibDir()};
};

TEST_F(WithTheRealResampler, ReducedDeliveryLooksLikeTheWholeOne) {
    const auto jpeg = testsupport::CorpusDir() / "jpeg/bench/canon_hdr_YES.jpg";
    const auto tiff = folder_ / "whole.tif";
    WriteWholeCopy(jpeg, tiff);
    for (const uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
        Raster reduced(300, 400, 900, 24, 0);
        Raster whole(300, 400, 900, 24, 0);
        ASSERT_EQ(OpenAndRead(jpeg, mode, reduced.desc), 1);
        // 2048 / 4 = 512. An eighth would be 256, below even the host's narrower side of 300.
        EXPECT_EQ(DecodedWidth(jpeg, mode, reduced.desc), 512) << "decoded at a quarter";
        ASSERT_EQ(OpenAndRead(tiff, mode, whole.desc), 1);
        EXPECT_EQ(DecodedWidth(tiff, mode, whole.desc), 2048);
        // 38 dB allows a mean squared error of about 10.3, or roughly 3 levels out of 255 per
        // channel.
        EXPECT_GE(Psnr(reduced, whole), 38.0) << int{mode};
    }
}

// A grey picture (no pixel near white) with a dark block off its centre: where
// the block lands shows the crop, and the picture's non-white extent its band.
void WriteMarkedPicture(const std::filesystem::path& path, int32_t width, int32_t height) {
    BITMAPINFO info{};
    const int64_t stride = DibStride(width, 24);
    info.bmiHeader = InfoHeader(width, height, 24, static_cast<uint32_t>(stride * height));
    std::vector<uint8_t> bits(static_cast<size_t>(stride * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // DIB rows run bottom to top.
            const int32_t top = height - 1 - y;
            // The block spans 30 to 45 percent of the width and 55 to 70 percent of the height
            // from the top; at 4554 x 935 that is columns 1366 to 2048 and rows 514 to 653. Its
            // centre lies left of and below the middle, so a quarter or half turn puts it in
            // another quadrant.
            const bool marker = x >= width * 3 / 10 && x < width * 9 / 20 && top >= height * 11 / 20 &&
                                top < height * 7 / 10;
            std::memset(bits.data() + y * stride + x * 3, marker ? 30 : 150, 3);
        }
    ASSERT_TRUE(CreateCodecImage()->EncodeImage(path.string().c_str(), &info, bits.data())) << path;
}

// The bounds start inverted, so the first non-white pixel sets all four. Equality covers the
// bounds alone; the marker's centre is a fraction and is compared with a tolerance instead.
struct Extent {
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // non-white pixels
    double markerX = 0, markerY = 0;                                     // the dark block's centre
    bool operator==(const Extent& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

Extent ExtentOf(const Raster& r) {
    Extent e;
    double weight = 0;
    for (int32_t y = 0; y < r.desc.height; ++y)
        for (int32_t x = 0; x < r.desc.width; ++x) {
            const uint8_t* p = r.bytes.data() + static_cast<size_t>(y * r.desc.stride + x * 3);
            // Only pure white counts as background, so a picture edge blended even slightly with
            // it still belongs to the extent.
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x), std::max(e.bottom, y),
                 e.markerX, e.markerY};
            // Darker than the grey field: the block, weighted so its blurred edge counts in part.
            const double w = std::max(0, 150 - int{p[1]});
            // A block pixel at 30 weighs 120, an edge pixel at 90 weighs 60, and the field at 150
            // weighs nothing.
            e.markerX += w * x, e.markerY += w * y, weight += w;
        }
    // Needs at least one pixel darker than 150. Without one, 0 / 0 gives NaN, which fails the
    // EXPECT_NEAR checks.
    e.markerX /= weight;
    e.markerY /= weight;
    return e;
}

// Lets gtest and the messages below print an Extent in words.
std::ostream& operator<<(std::ostream& out, const Extent& e) {
    return out << "columns " << e.left << "-" << e.right << ", rows " << e.top << "-" << e.bottom << ", marker at "
               << e.markerX << ", " << e.markerY;
}

// A JPEG decoded reduced lands exactly where the whole picture does: the same
// band on white for fit, the same crop for fill, turned or not.
TEST_F(WithTheRealResampler, ReducedDeliveryKeepsTheWholePicturesPlacement) {
    struct Case {
        int32_t width, height;
        uint8_t mode;
        int32_t hostWidth, hostHeight;
    };
    // The sizes do not divide evenly, so rounding could shift the result. 4554 x 935 fitted
    // unturned into 1185 x 520 is 1185 wide: a quarter, 1139, falls short, and the half, 2277, is
    // the smallest that covers it.
    const Case cases[] = {
        {4554, 935, 1, 1185, 520}, {370, 2046, 1, 38, 426},   {4554, 935, 2, 600, 100},
        {370, 2046, 2, 38, 426},   {2051, 1373, 4, 301, 455}, {2051, 1373, 5, 301, 455},
        {1001, 3003, 1, 250, 97},  {1001, 3003, 2, 97, 250},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                                 std::to_string(c.mode) + " into " + std::to_string(c.hostWidth) + "x" +
                                 std::to_string(c.hostHeight);
        SCOPED_TRACE(name);
        const auto jpeg = folder_ / "marked.jpg";
        const auto bmp = folder_ / "marked.bmp";
        WriteMarkedPicture(jpeg, c.width, c.height);
        // The copy is made from the decoded JPEG and not from the drawn pixels, so both files
        // carry the same compression loss and only the reduction can set them apart.
        WriteWholeCopy(jpeg, bmp);
        // Three bytes a pixel, rounded up to an even count: 1185 * 3 = 3555 becomes 3556.
        const int32_t stride = (c.hostWidth * 3 + 1) & ~1;
        Raster reduced(c.hostWidth, c.hostHeight, stride, 24, 0);
        Raster whole(c.hostWidth, c.hostHeight, stride, 24, 0);
        ASSERT_EQ(OpenAndRead(jpeg, c.mode, reduced.desc), 1);
        ASSERT_LT(DecodedWidth(jpeg, c.mode, reduced.desc), c.width) << "not decoded reduced";
        ASSERT_EQ(OpenAndRead(bmp, c.mode, whole.desc), 1);
        const Extent got = ExtentOf(reduced);
        const Extent want = ExtentOf(whole);
        // The bounds must match to the pixel. A fill leaves no white, so there they span the host
        // and the crop shows only in the marker.
        EXPECT_EQ(got, want);
        EXPECT_NEAR(got.markerX, want.markerX, 0.5) << got << " against " << want;
        EXPECT_NEAR(got.markerY, want.markerY, 0.5) << got << " against " << want;
    }
}

}  // namespace
