// The codec load of a fit or fill delivery: the size hint the codec is given for
// the whole picture, the loads that give none, and the reduced pictures that are
// decoded again whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "codec_fixture.h"

namespace {

using codectest::CodecDocument;
using codectest::Header;
using Hints = std::vector<std::pair<int32_t, int32_t>>;

imageio3::ImageDesc Target(int32_t width, int32_t height) {
    imageio3::ImageDesc target{};
    target.width = width;
    target.height = height;
    return target;
}

long Decodes(const CodecDocument& d) { return std::count(d.script.calls.begin(), d.script.calls.end(), "DecodeImage"); }

struct HintCase {
    const char* name;
    int32_t width, height;  // the whole picture's header
    uint32_t thumbnailMode;
    int32_t targetWidth, targetHeight;
    std::pair<int32_t, int32_t> hint;
};

class SizeHint : public testing::TestWithParam<HintCase> {};

TEST_P(SizeHint, IsTheIntermediateRasterOfTheWholePicture) {
    const HintCase& c = GetParam();
    CodecDocument d;
    d.script.info = Header(c.width, c.height, 24);
    const auto target = Target(c.targetWidth, c.targetHeight);
    ASSERT_EQ(d.Load("a.jpg", 0, c.thumbnailMode, &target), 1);
    EXPECT_EQ(d.script.sizeHints, Hints{c.hint});
    const std::vector<std::string> calls{"DecodeThumbnail", "DecodeImageHeader", "GetBITMAPINFO",
                                         "SetDecodeSizeHint", "DecodeImage"};
    ASSERT_GE(d.script.calls.size(), calls.size());
    EXPECT_EQ(std::vector<std::string>(d.script.calls.begin(), d.script.calls.begin() + 5), calls);
    EXPECT_EQ(Decodes(d), 1);
}

// Fill's intermediate raster covers the target and can exceed it; the target's
// own sides would let the codec go one row short of it (1601 x 1200 at 1/4 is
// 401 x 300, but filling 401 x 300 needs 401 x 301).
INSTANTIATE_TEST_SUITE_P(
    Geometry, SizeHint,
    testing::Values(HintCase{"fit_turned", 3000, 2000, 1, 600, 900, {900, 600}},
                    HintCase{"fill_turned", 3000, 2000, 2, 600, 900, {900, 600}},
                    HintCase{"fit_tie_stays_upright", 1000, 1000, 4, 600, 400, {400, 400}},
                    HintCase{"fill_taller_than_the_target", 1600, 1200, 5, 500, 300, {500, 375}},
                    HintCase{"fill_single_precision", 300, 200, 2, 101, 100, {150, 100}},
                    HintCase{"fill_a_row_past_the_target_sides", 1601, 1200, 2, 401, 300, {401, 301}},
                    HintCase{"fit_of_the_same_picture", 1601, 1200, 1, 401, 300, {400, 300}},
                    HintCase{"top_down_header", 3000, -2000, 4, 600, 900, {900, 600}}),
    codectest::CaseName());

TEST(SizeHint, FollowsAThumbnailTooSmallForTheTarget) {
    CodecDocument d;
    d.script.info = Header(3000, 2000, 24);
    codectest::SetThumbnail(d.script, 160, 120);
    const auto target = Target(600, 900);
    ASSERT_EQ(d.Load("a.jpg", 0, 2, &target), 1);
    EXPECT_EQ(d.script.sizeHints, (Hints{{900, 600}}));
}

struct NoHintCase {
    const char* name;
    const char* path;
    uint32_t thumbnailMode;
    bool withTarget;
    int32_t targetWidth, targetHeight;
    int32_t width, height;
    bool thumbnail;         // a 160 x 120 thumbnail in the file
    int decodeImageHeader;  // the header read's result
    bool headerRead;        // whether the load reads the header for a hint at all
    long decodes;
};

class NoSizeHint : public testing::TestWithParam<NoHintCase> {};

TEST_P(NoSizeHint, LeavesTheDecodeWhole) {
    const NoHintCase& c = GetParam();
    CodecDocument d;
    d.script.info = Header(c.width, c.height, 24);
    if (c.thumbnail) codectest::SetThumbnail(d.script, 160, 120);
    d.script.decodeImageHeader = c.decodeImageHeader;
    const auto target = Target(c.targetWidth, c.targetHeight);
    ASSERT_EQ(d.Load(c.path, 0, c.thumbnailMode, c.withTarget ? &target : nullptr), 1);
    EXPECT_TRUE(d.script.sizeHints.empty());
    EXPECT_EQ(d.Called("DecodeImageHeader"), c.headerRead);
    EXPECT_EQ(Decodes(d), c.decodes);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, NoSizeHint,
    testing::Values(NoHintCase{"as_is", "a.jpg", 0, true, 60, 90, 3000, 2000, false, 1, false, 1},
                    NoHintCase{"adaptation", "a.jpg", 3, true, 60, 90, 3000, 2000, false, 1, false, 1},
                    NoHintCase{"without_target", "a.jpg", 1, false, 0, 0, 3000, 2000, false, 1, false, 1},
                    NoHintCase{"thumbnail_serves", "a.jpg", 1, true, 100, 150, 3000, 2000, true, 1, false, 0},
                    NoHintCase{"empty_target", "a.jpg", 2, true, 0, 0, 3000, 2000, false, 1, false, 1},
                    NoHintCase{"negative_target", "a.jpg", 1, true, -600, 900, 3000, 2000, false, 1, false, 1},
                    NoHintCase{"not_a_jpeg_file", "a.tif", 4, true, 60, 90, 3000, 2000, false, 1, false, 1},
                    NoHintCase{"not_a_jpeg_file_either", "a.gif", 5, true, 60, 90, 3000, 2000, false, 1, false, 1},
                    NoHintCase{"unreadable_header", "a.jpg", 5, true, 60, 90, 3000, 2000, false, 0, true, 1},
                    NoHintCase{"intermediate_without_rows", "a.jpg", 1, true, 100, 100, 60000, 10, false, 1, true, 1}),
    codectest::CaseName());

struct ReducedCase {
    const char* name;
    int32_t width, height;
    uint32_t thumbnailMode;
    int32_t targetWidth, targetHeight;
    int32_t reducedWidth, reducedHeight;  // what the codec delivers after the hint
    bool decodedAgain;
    Hints hints;  // a decode again clears the hint first
};

class ReducedPicture : public testing::TestWithParam<ReducedCase> {};

TEST_P(ReducedPicture, IsKeptUnlessTheResamplerWouldEnlargeIt) {
    const ReducedCase& c = GetParam();
    CodecDocument d;
    d.script.info = Header(c.width, c.height, 24);
    d.script.reducesOnHint = true;
    d.script.reducedInfo = Header(c.reducedWidth, c.reducedHeight, 24);
    const auto target = Target(c.targetWidth, c.targetHeight);
    ASSERT_EQ(d.Load("a.jpg", 0, c.thumbnailMode, &target), 1);
    EXPECT_EQ(Decodes(d), c.decodedAgain ? 2 : 1);
    EXPECT_EQ(d.script.sizeHints, c.hints);
    EXPECT_EQ(d.document().desc().width, c.decodedAgain ? c.width : c.reducedWidth);
    EXPECT_EQ(d.document().desc().height, c.decodedAgain ? c.height : c.reducedHeight);
    // Fit and fill place a kept reduced picture as the whole one.
    const imageio3::PictureSize whole{static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height)};
    EXPECT_EQ(d.document().placedSize(), whole);
}

// 1387 x 1384 into 227 x 311 ties: upright stays. At 1/4, 347 x 346, the turned
// placement would be larger, but the geometry is the whole picture's.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ReducedPicture,
    testing::Values(ReducedCase{"fit_kept", 3000, 2000, 1, 600, 900, 1500, 1000, false, {{900, 600}}},
                    ReducedCase{"fill_kept", 1601, 1200, 2, 401, 300, 801, 600, false, {{401, 301}}},
                    ReducedCase{"fit_near_a_tie", 1387, 1384, 1, 227, 311, 347, 346, false, {{227, 227}}},
                    ReducedCase{"smaller_than_asked", 3000, 2000, 1, 600, 900, 750, 500, true,
                                {{900, 600}, {0, 0}}}),
    codectest::CaseName());

}  // namespace
