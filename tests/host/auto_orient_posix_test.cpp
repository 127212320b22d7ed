// imageio convert --auto-orient: the corpus's sets of one photo stored in each
// orientation against the set's upright file, and a synthetic picture stored in
// all eight.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "host_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hosttest::RunHost;
using testsupport::Bmp24;

// Runs convert with the options after the two paths and reads back the BMP. A failed run is
// recorded with ADD_FAILURE because a fatal assertion cannot be used in a function that returns a
// value; callers then assert that the optional holds a picture.
std::optional<Bmp24> Converted(const fs::path& in, const fs::path& out, std::vector<std::string> options) {
    std::vector<std::string> args = {"convert", in.string(), out.string()};
    args.insert(args.end(), options.begin(), options.end());
    const auto run = RunHost(args);
    if (run.status != 0) ADD_FAILURE() << run.err;
    return testsupport::ReadBmp24(out);
}

// The average over all channel bytes, padding aside, of how far the two pictures are apart. It
// indexes b by the size of a, so callers must first check that width and height agree.
double MeanDifference(const Bmp24& a, const Bmp24& b) {
    double sum = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) sum += std::abs(a.bgr[i] - b.bgr[i]);
    return sum / static_cast<double>(a.bgr.size());
}

// The two sets hold the same photo re-encoded, so even the right orientation
// differs a little from the upright file; a wrong one differs several times more.
constexpr double kSamePicture = 25;
// The gap between the two limits is deliberate slack: a mean from 25 to 35 satisfies neither
// check.
constexpr double kOtherPicture = 35;

TEST(AutoOrient, CorpusPicturesComeOutLikeTheirUprightFile) {
    const fs::path folder = testsupport::CorpusDir() / "jpeg/exif-samples/orientation";
    testsupport::TempDir dir;
    struct Set {
        const char* name;
        std::vector<int> orientations;
    } const sets[] = {{"landscape", {3, 4, 6, 8}}, {"portrait", {4, 5, 6, 7, 8}}};
    for (const auto& set : sets) {
        // The file ending in _1 is the reference and is converted without --auto-orient.
        const auto upright = Converted(folder / (std::string(set.name) + "_1.jpg"), dir / "upright.bmp", {});
        ASSERT_TRUE(upright);
        for (const int orientation : set.orientations) {
            const std::string name = std::string(set.name) + "_" + std::to_string(orientation);
            SCOPED_TRACE(name);
            const auto turned = Converted(folder / (name + ".jpg"), dir / (name + ".bmp"), {"--auto-orient"});
            ASSERT_TRUE(turned);
            ASSERT_EQ(turned->width, upright->width);
            ASSERT_EQ(turned->height, upright->height);
            EXPECT_LT(MeanDifference(*turned, *upright), kSamePicture);
            const auto stored = Converted(folder / (name + ".jpg"), dir / (name + "-stored.bmp"), {});
            ASSERT_TRUE(stored);
            // Without --auto-orient the picture stays as stored. Orientations 5 to 8 store it with
            // its sides swapped, so its pixels do not line up with the upright ones and a mean
            // would say nothing; for 3 and 4 the sizes agree and the difference must be large.
            // This shows that the check above can tell a turned picture from an upright one.
            if (stored->width == upright->width) {
                EXPECT_GT(MeanDifference(*stored, *upright), kOtherPicture);
            }
        }
    }
}

// A picture of 8 x 8 blocks in distinct colours, which JPEG keeps almost exactly.
struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgb;
    // Rows follow each other without padding, three bytes a pixel. In a picture 32 wide, (1, 2) is
    // at byte (2 * 32 + 1) * 3 = 195. There is no range check.
    uint8_t* At(int32_t x, int32_t y) { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
    const uint8_t* At(int32_t x, int32_t y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

Picture Blocks(int32_t width, int32_t height) {
    Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3))};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int bx = x / 8;
            const int by = y / 8;
            uint8_t* pixel = p.At(x, y);
            // Red tells the block's column and green its row. They fit a byte up to column 3 (200)
            // and row 5 (220), which is just what a 32 x 48 picture needs; a larger one would wrap
            // round and repeat colours.
            pixel[0] = static_cast<uint8_t>(20 + 60 * bx);
            pixel[1] = static_cast<uint8_t>(20 + 40 * by);
            // Blue alternates like a chessboard, so blocks that share an edge differ by 200 in it.
            pixel[2] = static_cast<uint8_t>((bx + by) % 2 ? 230 : 30);
        }
    return p;
}

// A quarter turn clockwise and a mirror image left to right: every orientation is made of these.
Picture TurnClockwise(const Picture& p) {
    // The sides swap, and (x, y) is taken from column y, counting rows up from the bottom. For a
    // 32 x 48 picture, (0, 0) comes from (0, 47): the bottom left corner moves to the top left.
    Picture out{p.height, p.width, std::vector<uint8_t>(p.rgb.size())};
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) std::copy_n(p.At(y, p.height - 1 - x), 3, out.At(x, y));
    return out;
}
Picture Mirror(const Picture& p) {
    Picture out{p.width, p.height, std::vector<uint8_t>(p.rgb.size())};
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) std::copy_n(p.At(p.width - 1 - x, y), 3, out.At(x, y));
    return out;
}
Picture Turns(Picture p, int quarterTurns) {
    // p is the function's own copy, so the caller's picture is left alone, and zero turns give it
    // back unchanged.
    for (int i = 0; i < quarterTurns; ++i) p = TurnClockwise(p);
    return p;
}

// How a camera stores the upright picture under each EXIF orientation.
Picture Stored(const Picture& upright, int orientation) {
    // Each case is the inverse of what a viewer does to show the picture. Orientation 6 is shown
    // by one clockwise turn, so it is stored three turns on; 8 is the reverse. Cases 5 and 7 flip
    // about a diagonal and are their own inverses: for 5, the mirrored turn puts source pixel (y,
    // x) at (x, y).
    switch (orientation) {
        case 2: return Mirror(upright);
        case 3: return Turns(upright, 2);
        case 4: return Mirror(Turns(upright, 2));
        case 5: return Mirror(TurnClockwise(upright));
        case 6: return Turns(upright, 3);
        case 7: return Mirror(Turns(upright, 3));
        case 8: return TurnClockwise(upright);
        default: return upright;
    }
}

// An APP1 EXIF block holding IFD0 with the orientation tag alone.
std::vector<uint8_t> ExifWithOrientation(int orientation) {
    // "II" makes the numbers little-endian, and the offset 8 counts from there, not from "Exif".
    // One entry follows: tag 0x0112, type 3 (a 16-bit number), count 1, with the value in the
    // entry itself. The last four zeros say that no further IFD follows.
    return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
            static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
}

void WriteJpeg(const fs::path& path, const Picture& p, int orientation) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so the calls below
    // return no status to check.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(p.width);
    cinfo.image_height = static_cast<JDIMENSION>(p.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and sampling come
    // after, or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Equal sampling factors keep colour at full resolution, so chroma does not bleed between
    // neighbouring blocks.
    for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    const auto exif = ExifWithOrientation(orientation);
    // libjpeg takes extra markers only after jpeg_start_compress and before the first scanline.
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    for (int32_t y = 0; y < p.height; ++y) {
        JSAMPROW row = const_cast<uint8_t*>(p.At(0, y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// The largest difference of one channel between the picture and the BMP's pixel at (x, y).
int Difference(const uint8_t* rgb, const Bmp24& bmp, int32_t x, int32_t y) {
    // The BMP holds blue first and the picture red first, so the indices run in opposite
    // directions.
    const uint8_t* bgr = bmp.Pixel(x, y);
    return std::max({std::abs(rgb[0] - bgr[2]), std::abs(rgb[1] - bgr[1]), std::abs(rgb[2] - bgr[0])});
}

class EveryOrientation : public testing::TestWithParam<int> {
protected:
    // The sides are unequal, so a missed quarter turn already shows in the size. Both are
    // multiples of 8, which keeps the colour blocks on JPEG's own 8 x 8 grid after any turn or
    // mirror.
    const Picture upright_ = Blocks(32, 48);
    testsupport::TempDir dir_;
};

TEST_P(EveryOrientation, ComesOutUpright) {
    const auto file = dir_ / "stored.jpg";
    WriteJpeg(file, Stored(upright_, GetParam()), GetParam());
    const auto out = Converted(file, dir_ / "out.bmp", {"--auto-orient"});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width, upright_.width);
    ASSERT_EQ(out->height, upright_.height);
    // The worst pixel counts, not the mean, so a single misplaced block fails. Two different
    // blocks are at least 40 apart in green or 60 in red, well above the 8 allowed for JPEG
    // rounding.
    int worst = 0;
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x) worst = std::max(worst, Difference(upright_.At(x, y), *out, x, y));
    EXPECT_LE(worst, 8);
}

// Fitted into a landscape raster the upright portrait stands in its middle,
// not turned to fill more of it.
TEST_P(EveryOrientation, FittedUprightAndCentred) {
    const auto file = dir_ / "stored.jpg";
    WriteJpeg(file, Stored(upright_, GetParam()), GetParam());
    const auto out = Converted(file, dir_ / "fit.bmp", {"--auto-orient", "--fit", "96x64"});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width, 96);
    ASSERT_EQ(out->height, 64);
    constexpr double kScale = 64.0 / 48;  // 43 x 64, from column 26
    constexpr int32_t kLeft = 26;
    for (int by = 0; by < 6; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            // Samples the middle of each block, away from the edges where scaling blends
            // neighbours. Block (3, 5) has its middle at (28, 44), which lands at column 26 + 37 =
            // 63 and row 58.
            const int32_t x = kLeft + static_cast<int32_t>((bx * 8 + 4) * kScale);
            const int32_t y = static_cast<int32_t>((by * 8 + 4) * kScale);
            EXPECT_LE(Difference(upright_.At(bx * 8 + 4, by * 8 + 4), *out, x, y), 24) << bx << "," << by;
        }
    const uint8_t white[3] = {255, 255, 255};
    // The picture covers columns 26 to 68, so these points, two corners and one on either side at
    // mid height, lie in the margin and must be pure white.
    for (const auto& [x, y] : {std::pair{0, 0}, {20, 32}, {75, 32}, {95, 63}})
        EXPECT_EQ(Difference(white, *out, x, y), 0) << x << "," << y;
}

// Range leaves out its end, so this runs orientations 1 to 8.
INSTANTIATE_TEST_SUITE_P(AutoOrient, EveryOrientation, testing::Range(1, 9));

}  // namespace
