// The real resampler: quality against a plain Lanczos-3 reference, strides,
// sizes at the edges, refusals, and reuse of one instance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "reference_lanczos.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using resampletest::Picture;
namespace resample = siblings::resample;

// Bytes of a 24-bit image together with the descriptor that points into them. Rows are the pixel
// bytes rounded up to an even count plus the slack, so width 101 gives 303, then 304. A move keeps
// desc.bits valid because the vector hands over its buffer, but a copy still points at the
// original's bytes until desc.bits is set again.
struct Raster {
    std::vector<uint8_t> bytes;
    ImageDesc desc{};
    // The fill value covers row padding and slack as well as pixels, which lets a test recognise
    // bytes that were never written.
    Raster(int width, int height, int slack = 0, uint8_t fill = 0)
        : bytes(static_cast<size_t>(((width * 3 + 1) & ~1) + slack) * height, fill) {
        desc = {0, width, height, ((width * 3 + 1) & ~1) + slack, 1, 24, bytes.data()};
    }
    uint8_t& at(int x, int y, int c) { return bytes[static_cast<size_t>(y) * desc.stride + x * 3 + c]; }
};

// Clamping comes before the cast because Synthetic can leave 0..255: its first channel can go
// below 0 where a stripe trough meets a dark edge, and above 255 on a lit block at the right.
Raster FromPicture(const Picture& p, int slack = 0) {
    Raster r(p.width, p.height, slack);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) r.at(x, y, c) = static_cast<uint8_t>(std::lround(std::clamp(p.at(x, y, c), 0.0, 255.0)));
    return r;
}

// Lets the reference scaler start from the bytes the resampler saw, so rounding to 8 bits is not
// counted as an error of the filter.
Picture ToPicture(Raster& r) {
    Picture p{r.desc.width, r.desc.height, std::vector<double>(static_cast<size_t>(r.desc.width) * r.desc.height * 3)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) p.at(x, y, c) = r.at(x, y, c);
    return p;
}

// Averages the squared error over all samples, edges included, with the reference clamped to the
// range a byte can hold. A mean squared error of 1 gives about 48.1 dB.
double Psnr(Raster& got, const Picture& want) {
    double error = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = got.at(x, y, c) - std::clamp(want.at(x, y, c), 0.0, 255.0);
                error += d * d;
            }
    const double mse = error / (want.samples.size());
    // Identical pictures would divide by zero, so they get 99, which passes any threshold used
    // here.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Output pixels within the filter's reach of a scaled side, where zimg mirrors the
// taps that the reference drops.
int EdgeBand(int from, int to) {
    // An unscaled side has no band. Without this the formula would give 4, and the strips 8 pixels
    // high would lose 4 rows at the top and 4 at the bottom, leaving nothing to compare.
    if (from == to) return 0;
    const double scale = static_cast<double>(from) / to;
    // The kernel reaches 3 x max(scale, 1) source pixels, and dividing by the scale turns that
    // into output pixels. A reduction gives about 3 whatever its factor; 50 to 17000 gives about 3
    // x 340 = 1020. One more pixel is added as margin.
    return static_cast<int>(std::ceil(3 * std::max(scale, 1.0) / scale)) + 1;
}

// The largest difference from the reference away from the picture's sides.
double InteriorError(Raster& got, const Picture& want, int sourceWidth, int sourceHeight) {
    // Each axis gets its own band. If the two bands of an axis met, the loops would not run and
    // the result would be 0, so a case needs an output larger than twice its band: 20000 to 20
    // leaves columns 4 to 15.
    const int bandX = EdgeBand(sourceWidth, want.width), bandY = EdgeBand(sourceHeight, want.height);
    double largest = 0;
    for (int y = bandY; y < want.height - bandY; ++y)
        for (int x = bandX; x < want.width - bandX; ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(got.at(x, y, c) - std::clamp(want.at(x, y, c), 0.0, 255.0)));
    return largest;
}

// Gradients, a sweep of stripes from coarse to fine, hard-edged blocks and a
// little texture: the kinds of content a photograph mixes.
Picture Synthetic(int width, int height) {
    Picture p{width, height, std::vector<double>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            // The phase grows with the square of u, so the stripes tighten from 24 cycles per
            // width at the left to 504 at the right, about 2.4 pixels each at width 1200. The
            // comparison with v acts as a factor of 0 or 1 and keeps them in the top 30%.
            const double stripes = 60 * std::sin(2 * std::numbers::pi * (4 + 40 * u) * u * 6) * (v < 0.3);
            // Integer division cuts the picture into cells of 97 x 83 pixels and lights every
            // third one along both axes, which gives hard edges in the middle band only.
            const bool block = (x / 97 + y / 83) % 3 == 0 && v >= 0.3 && v < 0.7;
            const double texture = 12 * std::sin(x * 0.9 + std::cos(y * 0.7) * 3);
            p.at(x, y, 0) = 40 + 150 * u + stripes + texture + (block ? 50 : 0);
            p.at(x, y, 1) = 200 - 120 * v + stripes * 0.5 + (block ? -60 : 0);
            p.at(x, y, 2) = 90 + 80 * std::sin(3 * u + 2 * v) + texture * 0.5;
        }
    return p;
}

// A 24-bit uncompressed BMP from the corpus, as a picture.
Picture LoadBmp24(const std::filesystem::path& path) {
    const std::vector<uint8_t> file = testsupport::ReadFile(path);
    // A file too short for its headers becomes a 0 x 0 picture, which the caller's check of the
    // width turns into a failure.
    if (file.size() < 54) return {};
    auto le32 = [&](size_t at) { return static_cast<int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24); };
    const int32_t offset = le32(10), width = le32(18), height = le32(22);
    // BMP rows are padded to a multiple of 4 bytes, unlike the even-sized rows of Raster: a width
    // of 333 takes 999 bytes and is stored as 1000.
    const int stride = (width * 3 + 3) & ~3;
    const int rows = std::abs(height);
    Picture p{width, rows, std::vector<double>(static_cast<size_t>(width) * rows * 3)};
    for (int y = 0; y < rows; ++y) {
        // A positive height means the bottom row is stored first, a negative one the top row; the
        // picture is top first either way.
        const int fileRow = height > 0 ? rows - 1 - y : y;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) p.at(x, y, c) = file[offset + static_cast<size_t>(fileRow) * stride + x * 3 + c];
    }
    return p;
}

class Resample3 : public testing::Test {
protected:
    // Sets the target to the destination's size and then resamples into it. The result is the
    // resampler's own, or -1 if the target was refused, so a failed assertion shows which call
    // went wrong.
    int32_t Scale(const ComponentRef& r, Raster& source, Raster& destination) {
        int32_t w = 0, h = 0;
        if (!r.Call<resample::SetTargetFn>(resample::kSetTarget, destination.desc.width, destination.desc.height,
                                           int32_t{0}, &w, &h))
            return -1;
        return r.Call<resample::ResampleFn>(resample::kResample, &source.desc, &destination.desc);
    }
    // Loads a component for this call alone, so no state from an earlier size can help or harm the
    // result. A failed load gives -2, distinct from Scale's -1.
    int32_t ScaleFresh(Raster& source, Raster& destination) {
        const ComponentRef r = ComponentRef::Load(resample::kFile);
        return r ? Scale(r, source, destination) : -2;
    }

    // As a fixture member it is set up before the test body runs and stays in force through every
    // load in it.
    testsupport::ScopedSearchPath search_{testsupport::LibDir()};
};

// Lanczos-3 lands between 49 and 59 dB here; a bilinear filter already falls to
// 30-44 dB, a point sampler to 20-33.
constexpr double kMinPsnr = 45.0;

struct QualityCase {
    const char* name;
    int sourceWidth, sourceHeight, width, height;
    bool tiled = false;  // scaled in tiles somewhere: away from the sides, only rounding may differ
};

TEST_F(Resample3, DownscalesAndUpscalesCloseToTheLanczos3Reference) {
    const Picture hibiscus = LoadBmp24(testsupport::CorpusDir() / "bmp/wuffs/hibiscus.regular.bmp");
    ASSERT_EQ(hibiscus.width, 312) << "corpus picture missing";
    const QualityCase synthetic[] = {
        {"synthetic 10x", 1200, 900, 120, 90},
        {"synthetic 2.75x", 1200, 900, 437, 311},
        {"synthetic up 4x", 60, 45, 240, 180},
        {"synthetic down across, up along", 400, 100, 100, 300},
        // Sides past 16384 pixels, more than zimg takes in one piece on 32-bit targets.
        {"wide strip down", 20000, 8, 240, 8, true},
        {"wide strip far down", 20000, 8, 20, 8, true},
        {"tall strip down", 8, 20000, 8, 240, true},
        {"up into a wide raster", 50, 4, 17000, 4, true},
        {"up into a tall raster", 4, 50, 4, 17000, true},
    };
    for (const QualityCase& c : synthetic) {
        Raster source = FromPicture(Synthetic(c.sourceWidth, c.sourceHeight));
        Raster out(c.width, c.height);
        ASSERT_EQ(ScaleFresh(source, out), 1) << c.name;
        // The reference is computed from the rounded raster, not from the unrounded Synthetic
        // picture, so both scalers have the same input.
        const Picture reference = resampletest::ReferenceScale(ToPicture(source), c.width, c.height);
        EXPECT_GE(Psnr(out, reference), kMinPsnr) << c.name;
        // PSNR averages over the whole picture and could hide one bad column at a tile boundary;
        // the largest single difference cannot.
        if (c.tiled) {
            EXPECT_LE(InteriorError(out, reference, c.sourceWidth, c.sourceHeight), 1.0) << c.name;
        }
    }
    // The photo's samples are whole numbers from 0 to 255, so this conversion loses nothing and
    // hibiscus itself can serve as the reference's input below.
    Raster photo = FromPicture(hibiscus);
    for (auto [width, height] : {std::pair{104, 147}, std::pair{39, 55}, std::pair{500, 700}}) {
        Raster out(width, height);
        ASSERT_EQ(ScaleFresh(photo, out), 1);
        EXPECT_GE(Psnr(out, resampletest::ReferenceScale(hibiscus, width, height)), kMinPsnr) << width << " x " << height;
    }
}

// A flat picture stays flat only if the weights of every output pixel sum to one, at the sides
// too. The three distinct values also reveal swapped channels.
TEST_F(Resample3, FlatColourStaysExactlyFlat) {
    Raster source(301, 199);
    for (int y = 0; y < 199; ++y)
        for (int x = 0; x < 301; ++x) source.at(x, y, 0) = 17, source.at(x, y, 1) = 128, source.at(x, y, 2) = 250;
    for (auto [width, height] : {std::pair{30, 20}, std::pair{900, 601}, std::pair{1, 1}}) {
        Raster out(width, height);
        ASSERT_EQ(ScaleFresh(source, out), 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_TRUE(out.at(x, y, 0) == 17 && out.at(x, y, 1) == 128 && out.at(x, y, 2) == 250) << x << "," << y;
    }
}

// The same picture goes through strides of 1000 and 1038 bytes and comes out at 304 and 326, so a
// stride derived from the width instead of the descriptor would shear the rows.
TEST_F(Resample3, AnyStrideGivesTheSameRowsAndLeavesRowEndsAlone) {
    const Picture picture = Synthetic(333, 211);
    Raster tight = FromPicture(picture);
    Raster padded = FromPicture(picture, 38);
    Raster outTight(101, 64);
    Raster outPadded(101, 64, 22, 0xC3);
    ASSERT_EQ(ScaleFresh(tight, outTight), 1);
    ASSERT_EQ(ScaleFresh(padded, outPadded), 1);
    for (int y = 0; y < 64; ++y) {
        EXPECT_EQ(0, std::memcmp(&outTight.bytes[y * outTight.desc.stride], &outPadded.bytes[y * outPadded.desc.stride], 303));
        // Starts right after the 101 x 3 = 303 pixel bytes, so the byte that makes the row even is
        // checked along with the 22 bytes of slack.
        for (int k = 303; k < outPadded.desc.stride; ++k)
            ASSERT_EQ(outPadded.bytes[y * outPadded.desc.stride + k], 0xC3) << "row " << y << " byte " << k;
    }
}

TEST_F(Resample3, TinyAndExtremeSizes) {
    Raster dot(1, 1);
    dot.at(0, 0, 0) = 10, dot.at(0, 0, 1) = 20, dot.at(0, 0, 2) = 30;
    Raster wide(64, 3);
    ASSERT_EQ(ScaleFresh(dot, wide), 1);
    // The last pixel of the last row shows that the single source pixel was spread over the whole
    // output.
    EXPECT_TRUE(wide.at(63, 2, 0) == 10 && wide.at(63, 2, 1) == 20 && wide.at(63, 2, 2) == 30);

    const Picture strip = Synthetic(5000, 1);
    Raster source = FromPicture(strip);
    Raster one(1, 1);
    ASSERT_EQ(ScaleFresh(source, one), 1);
    // Reduces 5000 columns to one while enlarging one row to 400, so the two axes scale in
    // opposite directions in one call.
    Raster column(1, 400);
    ASSERT_EQ(ScaleFresh(source, column), 1);
}

TEST_F(Resample3, RefusesUnusableDescriptorsWithoutWriting) {
    const ComponentRef r = ComponentRef::Load(resample::kFile);
    ASSERT_TRUE(r);
    int32_t w = 0, h = 0;
    EXPECT_EQ(r.Call<resample::SetTargetFn>(resample::kSetTarget, 0, 5, int32_t{0}, &w, &h), 0);
    EXPECT_EQ(r.Call<resample::SetTargetFn>(resample::kSetTarget, 5, -1, int32_t{0}, &w, &h), 0);
    // A valid target is set before the descriptors are tried, so the refusals below come from the
    // spoiled descriptor and not from an earlier rejected target.
    EXPECT_EQ(r.Call<resample::SetTargetFn>(resample::kSetTarget, 8, 6, int32_t{0}, &w, &h), 1);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 6);

    Raster source = FromPicture(Synthetic(20, 10));
    auto refused = [&](auto spoil) {
        Raster src = source;
        // The copied descriptor still points into source, so it is aimed at the copy's own bytes
        // before spoil changes one field.
        src.desc.bits = src.bytes.data();
        Raster out(8, 6, 0, 0x77);
        spoil(src.desc, out.desc);
        const bool noWrite = r.Call<resample::ResampleFn>(resample::kResample, &src.desc, &out.desc) == 0;
        // Returning 0 is not enough: every destination byte, padding included, must still hold the
        // fill.
        return noWrite && out.bytes == std::vector<uint8_t>(out.bytes.size(), 0x77);
    };
    EXPECT_TRUE(refused([](ImageDesc& s, ImageDesc&) { s.bits = nullptr; }));
    EXPECT_TRUE(refused([](ImageDesc& s, ImageDesc&) { s.bitsPerPixel = 32; }));
    // Twenty pixels need 60 bytes, so this stride is one byte short; the destination's 23 below is
    // likewise one short of 8 x 3 = 24.
    EXPECT_TRUE(refused([](ImageDesc& s, ImageDesc&) { s.stride = 59; }));
    EXPECT_TRUE(refused([](ImageDesc&, ImageDesc& d) { d.width = 0; }));
    EXPECT_TRUE(refused([](ImageDesc&, ImageDesc& d) { d.stride = 23; }));
    EXPECT_EQ(r.Call<resample::ResampleFn>(resample::kResample, static_cast<const ImageDesc*>(nullptr), &source.desc), 0);
}

TEST_F(Resample3, OneInstanceServesSeveralSizesLikeFreshOnes) {
    Raster source = FromPicture(Synthetic(640, 480));
    const ComponentRef r = ComponentRef::Load(resample::kFile);
    ASSERT_TRUE(r);
    // 64 x 48 comes back after another size, so tables left over from 200 x 100 would show, and
    // the last size changes from reducing to enlarging.
    for (auto [width, height] : {std::pair{64, 48}, std::pair{200, 100}, std::pair{64, 48}, std::pair{1000, 700}}) {
        Raster reused(width, height), fresh(width, height);
        ASSERT_EQ(Scale(r, source, reused), 1);
        ASSERT_EQ(ScaleFresh(source, fresh), 1);
        EXPECT_EQ(reused.bytes, fresh.bytes) << width << " x " << height;
    }
}

}  // namespace
