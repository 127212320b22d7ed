// Fit and fill of a HEIC photo through the real resampler: the delivery is the
// one a lossless copy of the decoded pixels gets.
#include <gtest/gtest.h>

#include "component_calls.h"
#include "host_raster.h"
#include "document/image_document.h"
#include "test_support.h"

namespace {

using namespace formatstest;

TEST(HeicFitAndFill, DeliversWhatTheDecodedPixelsGive) {
    // Stays in scope for the whole test, so the libraries can be found whenever a read first needs
    // them.
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    testsupport::TempDir dir;
    const auto photo = testsupport::CorpusDir() / "heif/nokia/images/cheers_1440x960.heic";
    const auto copy = dir / "copy.tif";
    WriteLosslessCopy(photo, copy);
    // The photo is wider than high and the raster higher than wide, so the modes must differ: 1440
    // x 960 fits inside 600 x 900 as 600 x 400, but needs 1350 x 900 to cover it.
    for (const uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
        HostRaster fromHeic(600, 900), fromCopy(600, 900);
        imageio3::ImageIO io(nullptr, imageio3::Services::Default());
        ASSERT_EQ(OpenHeader(io, photo, 0).width, 1440);
        ASSERT_EQ(Read(io, mode, 0, &fromHeic.desc, nullptr), 1) << int{mode};
        imageio3::ImageDocument document(imageio3::Services::Default());
        ASSERT_EQ(document.Attach(photo.string().c_str()), 1);
        ASSERT_EQ(document.Load({0, mode, &fromHeic.desc}), 1);
        EXPECT_EQ(document.desc().width, 1440) << "its 240 x 160 thumbnail is too small";
        ASSERT_EQ(OpenHeader(io, copy, 0).width, 1440);
        ASSERT_EQ(Read(io, mode, 0, &fromCopy.desc, nullptr), 1) << int{mode};
        // Psnr gives 99 for equal rasters, not as an upper limit: one byte off by one among these
        // 1,620,000 gives about 110, so test for equality, not for at least 99.
        EXPECT_EQ(Psnr(fromHeic, fromCopy), 99) << int{mode};
    }
}

}  // namespace
