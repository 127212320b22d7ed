// Fit and fill of a HEIC photo through the real resampler: the delivery is the
// one a lossless copy of the decoded pixels gets.
#include <gtest/gtest.h>

#include <cmath>

#include "component_calls.h"
#include "document/image_document.h"
#include "test_support.h"

namespace {

using namespace formatstest;

struct HostRaster {
    std::vector<uint8_t> bytes;
    imageio3::ImageDesc desc{};
    HostRaster(int32_t width, int32_t height) : bytes(static_cast<size_t>(width) * 3 * static_cast<size_t>(height)) {
        desc = {0, width, height, width * 3, 1, 24, bytes.data()};
    }
};

double Psnr(const HostRaster& a, const HostRaster& b) {
    double squares = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i) {
        const double d = static_cast<double>(a.bytes[i]) - b.bytes[i];
        squares += d * d;
    }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.bytes.size()) / squares);
}

void WriteLosslessCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto codec = CreateCodecImage();
    ASSERT_TRUE(codec->DecodeImage(from.c_str()));
    BITMAPINFO info{};
    ASSERT_TRUE(codec->GetBITMAPINFO(&info));
    std::vector<uint8_t> bits(codec->GetImgBitsBufSize());
    ASSERT_TRUE(codec->SetTopDownBottomUp(1) && codec->GetImgBitsBuffer(bits.data()));
    ASSERT_TRUE(codec->EncodeImage(to.c_str(), &info, bits.data()));
}

TEST(HeicFitAndFill, DeliversWhatTheDecodedPixelsGive) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    testsupport::TempDir dir;
    const auto photo = testsupport::CorpusDir() / "heif/nokia/images/cheers_1440x960.heic";
    const auto copy = dir / "copy.tif";
    WriteLosslessCopy(photo, copy);
    for (const uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
        HostRaster fromHeic(600, 900), fromCopy(600, 900);
        imageio3::ImageIO io(nullptr, imageio3::Services::Default());
        ASSERT_EQ(OpenHeader(io, photo, 0).width, 1440);
        ASSERT_EQ(Read(io, mode, 0, &fromHeic.desc, nullptr), 1) << int{mode};
        imageio3::ImageDocument document(imageio3::Services::Default());
        ASSERT_EQ(document.Attach(photo.c_str()), 1);
        ASSERT_EQ(document.Load({0, mode, &fromHeic.desc}), 1);
        EXPECT_EQ(document.desc().width, 1440) << "its 240 x 160 thumbnail is too small";
        ASSERT_EQ(OpenHeader(io, copy, 0).width, 1440);
        ASSERT_EQ(Read(io, mode, 0, &fromCopy.desc, nullptr), 1) << int{mode};
        EXPECT_EQ(Psnr(fromHeic, fromCopy), 99) << int{mode};
    }
}

}  // namespace
