// A file decode that leaves its pixels to GetImgBitsBuffer hands the alpha plane
// over with them: in the row order of that fetch, and only when it is wanted.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "test_support.h"

namespace containertest {
namespace {

using testsupport::Collect;
using testsupport::RowOrder;

// The expected planes are stored top row first, and each picture is 2 x 2, so the other order
// swaps the two halves: 0, 128, 255, 64 becomes 255, 64, 0, 128. The order is set after
// DecodeImage and before Collect, and Collect is told the same order, so that pixels and alpha are
// read alike.
TEST(FetchedAlpha, ComesWithThePixelsInTheirRowOrder) {
    testsupport::TempDir dir;
    for (const auto& picture : AlphaPictures()) {
        const auto path = dir / picture.name;
        testsupport::WriteFile(path, picture.bytes);
        for (const RowOrder order : {RowOrder::TopFirst, RowOrder::BottomFirst}) {
            SCOPED_TRACE(std::string(picture.name) + (order == RowOrder::BottomFirst ? " bottom row first" : ""));
            auto codec = CreateCodecImage();
            ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
            if (order == RowOrder::BottomFirst) codec->SetTopDownBottomUp(1);
            const auto decoded = Collect(*codec, order);
            ASSERT_TRUE(decoded);
            const Bytes& top = picture.alpha;
            const Bytes expected = order == RowOrder::TopFirst ? top : Bytes{top[2], top[3], top[0], top[1]};
            EXPECT_EQ(decoded->alpha, expected);
        }
    }
}

// A normal decode first proves that the picture has alpha, otherwise a missing plane would show
// nothing. The plane is then declined between DecodeImage and the fetch. The pixels must equal
// those of the normal decode, so whitening transparent pixels may not depend on whether the plane
// is delivered.
TEST(FetchedAlpha, UnwantedComesNotAndLeavesThePixelsAsTheyAre) {
    testsupport::TempDir dir;
    for (const auto& picture : AlphaPictures()) {
        SCOPED_TRACE(picture.name);
        const auto path = dir / picture.name;
        testsupport::WriteFile(path, picture.bytes);
        const auto wanted = testsupport::DecodeFile(path);
        ASSERT_TRUE(wanted);
        ASSERT_FALSE(wanted->alpha.empty());
        auto codec = CreateCodecImage();
        ASSERT_TRUE(codec->DecodeImage(path.string().c_str()));
        EXPECT_EQ(codec->SetAlphaPlaneWanted(0), 1);
        const auto unwanted = Collect(*codec);
        ASSERT_TRUE(unwanted);
        EXPECT_EQ(codec->alphaPlane, nullptr);
        EXPECT_EQ(unwanted->bits, wanted->bits) << "white where transparent all the same";
    }
}

}  // namespace
}  // namespace containertest
