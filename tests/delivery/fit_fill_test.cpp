// Fit and fill: geometry, placement, turn and crop, seen through the nearest-
// neighbour resampler double, and the resampler's life cycle.
#include <gtest/gtest.h>

#include <cstring>

#include "protocol/sibling_slots.h"
#include "delivery/deliveries.h"
#include "double_module.h"
#include "rasters.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using deliverytest::Colour;
using deliverytest::CoordinateColour;
using deliverytest::CoordinatePicture;
using deliverytest::Raster;
namespace resample = siblings::resample;

PictureSize SizeOf(const ImageDesc& d) { return {static_cast<uint32_t>(d.width), static_cast<uint32_t>(d.height)}; }

constexpr FitMode kFit = FitMode::Fit;
constexpr FitMode kFill = FitMode::Fill;
// Differs from both 255, the white of the margins, and 0, the black of an unfilled intermediate,
// so a byte that was left alone cannot pass for either.
constexpr uint8_t kHostFill = 0x5A;  // what the host's raster holds before a delivery
constexpr int32_t kRowSlack = 4;     // host bytes beyond each row's even width

struct FitCase {
    const char* name;
    int32_t sw, sh, dw, dh;
    FitMode mode;
    // The size is in the source's orientation, before any turn: 3000 x 2000 turned into 600 x 900
    // has a 900 x 600 intermediate. For a fit, p and q are the left and top margins in the host;
    // for a fill they are the first column and row taken from the intermediate.
    uint64_t rw, rh, p, q;  // the chosen intermediate raster and its offsets
    bool turned;
};

// Of the upright and the turned candidate, these rows expect a fit to take the larger area, a fill
// the smaller, and a tie to stay upright. Fitting 3000 x 2000 into 600 x 900 gives 600 x 400
// upright but 900 x 600 turned, so it turns. Odd remainders split differently: a fit margin of 33
// starts at 16, an upright fill excess of 49 starts at 25, and a turned fill excess of 49 at 24.
const FitCase kCases[] = {
    {"landscape fitted into portrait turns", 3000, 2000, 600, 900, kFit, 900, 600, 0, 0, true},
    {"landscape filling portrait turns", 3000, 2000, 600, 900, kFill, 900, 600, 0, 0, true},
    {"equal areas keep upright", 1000, 1000, 600, 400, kFit, 400, 400, 100, 0, false},
    {"odd margin 33 starts at 16", 300, 200, 101, 100, kFit, 101, 67, 0, 16, false},
    {"single-precision 151 keeps upright fill, larger half 25", 300, 200, 101, 100, kFill, 150, 100, 25, 0, false},
    {"quarter ratios turn", 640, 480, 120, 160, kFit, 160, 120, 0, 0, true},
    {"fill crops rows from 38", 1600, 1200, 500, 300, kFill, 500, 375, 0, 38, false},
    {"same aspect fit", 400, 300, 200, 150, kFit, 200, 150, 0, 0, false},
    {"same aspect fill", 400, 300, 200, 150, kFill, 200, 150, 0, 0, false},
    {"very wide source fits in 0 rows", 2000, 1, 10, 10, kFit, 10, 0, 0, 5, false},
    {"turned crop, excess 49 starts at 24", 30, 89, 40, 30, kFill, 30, 89, 0, 24, true},
    {"turned fit, rows offset", 10, 17, 13, 10, kFit, 8, 13, 0, 1, true},
    {"turned fit, columns offset", 10, 17, 19, 10, kFit, 10, 17, 1, 0, true},
    {"turned fill, rows cropped", 10, 17, 13, 10, kFill, 10, 17, 0, 2, true},
    {"turned fill, columns cropped", 10, 17, 22, 10, kFill, 13, 22, 1, 0, true},
    {"single-precision a x SW = 32.4999 gives 32", 100, 320, 104, 100, kFit, 32, 104, 0, 34, true},
    {"single-precision a x SW = 103.4999 gives 103", 135, 210, 161, 100, kFill, 103, 161, 1, 0, true},
    {"one pixel fitted", 1, 1, 7, 5, kFit, 5, 5, 1, 0, false},
    {"one pixel filled", 1, 1, 7, 5, kFill, 7, 7, 0, 1, false},
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// The source pixel the double puts at intermediate (u, v).
Colour Resampled(const FitCase& c, int64_t u, int64_t v) {
    // Integer division picks the source pixel: with 300 columns resampled to 150, u = 25 reads
    // column 50. The intermediate's sides must not be 0 here; callers skip empty ones before
    // asking.
    return CoordinateColour(u * c.sw / static_cast<int64_t>(c.rw), v * c.sh / static_cast<int64_t>(c.rh));
}

// Byte `offset` of the intermediate raster as the double leaves it: pixels, then a
// zero fill byte on odd widths.
uint8_t IntermediateByte(const FitCase& c, int64_t offset) {
    // Intermediate rows are padded to an even byte count: 7 pixels take 21 bytes, so the stride is
    // 22 and byte 21 falls in column 7, past the last pixel, which gives the zero fill byte.
    const int64_t stride = (static_cast<int64_t>(c.rw) * 3 + 1) & ~int64_t{1};
    const int64_t column = offset % stride / 3;
    if (column >= static_cast<int64_t>(c.rw)) return 0;
    const Colour colour = Resampled(c, column, offset / stride);
    const uint8_t channels[3] = {colour.b, colour.g, colour.r};
    return channels[offset % stride % 3];
}

// What the host must hold, built in display terms: the picture is shown upright
// or turned a quarter clockwise, placed at an origin (fit) or cropped from an
// offset (fill), on white.
std::vector<uint8_t> Expected(const FitCase& c, int32_t stride) {
    // White covers the whole stride, not just the pixels, so the comparison also demands that a
    // fit or a turned fill whitens the slack at the end of each host row.
    std::vector<uint8_t> host(static_cast<size_t>(stride) * c.dh, 255);
    const auto rw = static_cast<int64_t>(c.rw), rh = static_cast<int64_t>(c.rh);
    const auto p = static_cast<int64_t>(c.p), q = static_cast<int64_t>(c.q);
    const int64_t shownWidth = c.turned ? rh : rw, shownHeight = c.turned ? rw : rh;
    const bool fit = c.mode == kFit;
    // A fit's offsets are already in display axes, but a fill's are in the intermediate's. Once
    // turned, its rows run along the display's x, so q crops x and p crops y.
    const int64_t originX = fit ? p : 0, originY = fit ? q : 0;
    const int64_t cropX = fit ? 0 : (c.turned ? q : p), cropY = fit ? 0 : (c.turned ? p : q);
    for (int64_t y = 0; y < c.dh; ++y) {
        for (int64_t x = 0; x < c.dw; ++x) {
            // Inside a fit's margins these go negative or pass the shown size, and the pixel stays
            // white. An intermediate with 0 rows takes that path for every pixel, so Resampled
            // never divides by zero.
            const int64_t xs = x - originX + cropX, ys = y - originY + cropY;
            if (xs < 0 || ys < 0 || xs >= shownWidth || ys >= shownHeight) continue;
            // After a quarter turn clockwise the display's top left pixel is the intermediate's
            // bottom left one: for 900 x 600, (0, 0) on display reads column 0, row 599.
            const Colour colour = c.turned ? Resampled(c, ys, rh - 1 - xs) : Resampled(c, xs, ys);
            uint8_t* pixel = &host[static_cast<size_t>(y * stride + x * 3)];
            pixel[0] = colour.b;
            pixel[1] = colour.g;
            pixel[2] = colour.r;
        }
        // An upright fill copies whole host rows of intermediate bytes.
        if (!fit && !c.turned && rh > 0)
            for (int64_t k = int64_t{c.dw} * 3; k < stride; ++k) {
                // The slack takes whatever bytes follow in the intermediate, running on into its
                // next row. For one pixel filled into 7 x 5, host row 0 starts at intermediate row
                // 1, offset 22: its byte 21 is the zero fill byte at offset 43, and bytes 22 to 25
                // are the start of intermediate row 2.
                const int64_t offset = (q + y) * ((rw * 3 + 1) & ~int64_t{1}) + p * 3 + k;
                // Past the intermediate's end the slack stays white: for the 200 x 150 fill, the
                // last row's slack begins at 149 * 600 + 600 = 90000, exactly the raster's size.
                if (offset < ((rw * 3 + 1) & ~int64_t{1}) * rh)
                    host[static_cast<size_t>(y * stride + k)] = IntermediateByte(c, offset);
            }
    }
    return host;
}

class FitFillCases : public testing::TestWithParam<FitCase> {};

TEST_P(FitFillCases, GeometryAndPixels) {
    const FitCase& c = GetParam();
    // The geometry is checked by itself first, so a wrong size or offset is reported as such and
    // not only as differing pixels.
    const FitCandidate chosen = FitGeometry(c.sw, c.sh, c.dw, c.dh, c.mode);
    EXPECT_EQ(chosen.width, c.rw);
    EXPECT_EQ(chosen.height, c.rh);
    EXPECT_EQ(chosen.p, c.p);
    EXPECT_EQ(chosen.q, c.q);
    EXPECT_EQ(chosen.turned, c.turned);

    testsupport::ScopedSearchPath search(testsupport::DoublesDir());
    testsupport::DoubleModule fake(resample::kFile);
    Raster source = CoordinatePicture(c.sw, c.sh);
    // Rounds the row up to even and adds the slack: 101 pixels take 303 bytes, then 304, then 308.
    const int32_t stride = ((c.dw * 3 + 1) & ~1) + kRowSlack;
    Raster host(c.dw, c.dh, stride, 24, kHostFill);
    ComponentRef kept;
    ASSERT_EQ(FitFill(kept, source.desc, SizeOf(source.desc), host.desc, c.mode), 1);
    EXPECT_TRUE(kept);
    const std::vector<uint8_t> expected = Expected(c, stride);
    for (int32_t y = 0; y < c.dh; ++y)
        ASSERT_EQ(0, std::memcmp(&host.bytes[y * stride], &expected[y * stride], stride)) << "row " << y;
    // An intermediate with a zero side, as for 2000 x 1 fitted into 10 x 10, is still a successful
    // delivery, but the resampler is never asked to resample.
    EXPECT_EQ(fake.CallsOf(resample::kResample).size(), c.rw && c.rh ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, FitFillCases, testing::ValuesIn(kCases));

class FitFillResampler : public testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse, so the search path is in
    // place before the double is set up and outlasts it.
    testsupport::ScopedSearchPath search_{testsupport::DoublesDir()};
    testsupport::DoubleModule fake_{resample::kFile};
    Raster source_ = CoordinatePicture(40, 20);
    Raster host_{20, 20, 60, 24, kHostFill};
};

// The kept instance is only held: the recorded slots are one set, resample, release and destroy
// sequence for each delivery, and one object stays alive afterwards. Resetting the reference
// brings the count to 0, which shows that the caller's ComponentRef owns it.
TEST_F(FitFillResampler, KeepsOneInstanceAndUsesAFreshOneForEachResampling) {
    ComponentRef kept;
    ASSERT_EQ(FitFill(kept, source_.desc, SizeOf(source_.desc), host_.desc, kFit), 1);
    ASSERT_EQ(FitFill(kept, source_.desc, SizeOf(source_.desc), host_.desc, kFill), 1);
    const std::vector<int32_t> oneResampling = {resample::kSetTarget, resample::kResample, kSlotRelease,
                                                kSlotDestroy};
    std::vector<int32_t> two = oneResampling;
    two.insert(two.end(), oneResampling.begin(), oneResampling.end());
    EXPECT_EQ(fake_.Slots(), two);
    EXPECT_EQ(fake_.control().liveObjects, 1);

    const auto setTarget = fake_.CallsOf(resample::kSetTarget);
    EXPECT_EQ(setTarget[0].args[0], 20);  // fit: 40 x 20 into 20 x 20 -> 20 x 10
    EXPECT_EQ(setTarget[0].args[1], 10);
    EXPECT_EQ(setTarget[0].args[2], 0);
    EXPECT_NE(setTarget[0].args[3], 0);
    EXPECT_NE(setTarget[0].args[4], 0);
    const auto resampled = fake_.CallsOf(resample::kResample);
    // For the fill the larger ratio rules, 20 / 20 against 20 / 40, so the intermediate keeps the
    // source's 40 x 20 and the surplus columns are cropped.
    EXPECT_EQ(resampled[1].observed[0], 40);
    EXPECT_EQ(resampled[1].observed[2], 40);  // fill: 40 x 20
    EXPECT_EQ(resampled[1].observed[3], 20);

    kept.Reset();
    EXPECT_EQ(fake_.control().liveObjects, 0);
}

// Once the kept instance exists, a failure of the fresh one does not fail the delivery. The result
// is still 1, with the 20 x 10 picture area black in rows 5 to 14 and white bands around it. A
// refused target shows no message, while a failed creation does.
TEST_F(FitFillResampler, FailedSetTargetOrMissingFreshInstanceLeavesBlackOnWhite) {
    testsupport::MessageCapture messages;
    ComponentRef kept;
    fake_.SetResult(resample::kSetTarget, 0);
    ASSERT_EQ(FitFill(kept, source_.desc, SizeOf(source_.desc), host_.desc, kFit), 1);
    EXPECT_TRUE(messages.messages().empty());
    const Colour black{0, 0, 0}, white{255, 255, 255};
    auto colourAt = [&](int x, int y) {
        const uint8_t* p = host_.at(x, y);
        return Colour{p[0], p[1], p[2]};
    };
    EXPECT_EQ(colourAt(0, 4), white);  // rows 0-4 and 15-19 are the bands
    EXPECT_EQ(colourAt(0, 5), black);
    EXPECT_EQ(colourAt(19, 14), black);
    EXPECT_EQ(colourAt(19, 15), white);
    EXPECT_TRUE(fake_.CallsOf(resample::kResample).empty());

    fake_.control().createReturnsNull = 1;  // the kept instance exists, a fresh one cannot be made
    // Wipes the first delivery's picture, which would otherwise satisfy the same colour checks
    // without a second one being written.
    std::memset(host_.bytes.data(), kHostFill, host_.bytes.size());
    ASSERT_EQ(FitFill(kept, source_.desc, SizeOf(source_.desc), host_.desc, kFit), 1);
    EXPECT_EQ(messages.messages(), std::vector<std::string>{"Create resample3.dll failed."});
    EXPECT_EQ(colourAt(10, 10), black);
    EXPECT_EQ(colourAt(10, 0), white);
}

// Without a resampler to keep, the delivery is refused before the host is touched, unlike a
// failure of the fresh instance, which still paints the host.
TEST(FitFillRefusals, MissingResamplerShowsTheMessageAndLeavesTheHostUntouched) {
    testsupport::ScopedSearchPath search(testsupport::EmptyDir());
    testsupport::MessageCapture messages;
    Raster source = CoordinatePicture(30, 20);
    Raster host(10, 10, 30, 24, kHostFill);
    ComponentRef kept;
    EXPECT_EQ(FitFill(kept, source.desc, SizeOf(source.desc), host.desc, kFill), 0);
    EXPECT_FALSE(kept);
    EXPECT_EQ(messages.messages(), std::vector<std::string>{"Create resample3.dll failed."});
    EXPECT_EQ(host.bytes, std::vector<uint8_t>(host.bytes.size(), kHostFill));
}

TEST(FitFillRefusals, UnusableHostRastersAndOversizeIntermediatesAreRefusedUntouched) {
    testsupport::ScopedSearchPath search(testsupport::DoublesDir());
    testsupport::DoubleModule fake(resample::kFile);
    Raster source = CoordinatePicture(30, 20);
    struct Bad {
        const char* what;
        int32_t width, height, stride;
    };
    for (const Bad& bad : {Bad{"zero width", 0, 10, 30}, Bad{"negative height", 10, -1, 30},
                           Bad{"stride below width x 3", 10, 10, 29}}) {
        // The raster is built with valid sizes and only its descriptor is changed, so the full 300
        // bytes remain there to be compared.
        Raster host(10, 10, 30, 24, kHostFill);
        host.desc.width = bad.width;
        host.desc.height = bad.height;
        host.desc.stride = bad.stride;
        ComponentRef kept;
        EXPECT_EQ(FitFill(kept, source.desc, SizeOf(source.desc), host.desc, kFit), 0) << bad.what;
        EXPECT_EQ(host.bytes, std::vector<uint8_t>(host.bytes.size(), kHostFill)) << bad.what;
    }
    // Filling 1000 x 1000 from a 60000 x 1 strip needs a 60 000 000 x 1000 intermediate.
    Raster strip = CoordinatePicture(60000, 1);
    Raster host(1000, 1000, 3000, 24, kHostFill);
    ComponentRef kept;
    EXPECT_EQ(FitFill(kept, strip.desc, SizeOf(strip.desc), host.desc, kFill), 0);
    EXPECT_EQ(host.bytes, std::vector<uint8_t>(host.bytes.size(), kHostFill));
    // Covers the bad hosts and the oversize intermediate together: none of these refusals led to a
    // recorded call on the double.
    EXPECT_EQ(fake.control().callCount, 0);
}

// A source without pixels counts as a success, not a refusal: even a fill, which otherwise leaves
// no margins, gives an all-white host, and no resampling is asked for.
TEST(FitFillRefusals, EmptySourceGivesWhite) {
    testsupport::ScopedSearchPath search(testsupport::DoublesDir());
    testsupport::DoubleModule fake(resample::kFile);
    Raster source(0, 0, 0, 24, 0);
    Raster host(8, 4, 24, 24, kHostFill);
    ComponentRef kept;
    EXPECT_EQ(FitFill(kept, source.desc, SizeOf(source.desc), host.desc, kFill), 1);
    EXPECT_EQ(host.bytes, std::vector<uint8_t>(host.bytes.size(), 255));
    EXPECT_TRUE(fake.CallsOf(resample::kResample).empty());
}

}  // namespace
