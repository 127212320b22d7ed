// What an Open and a Read cost the real codec in file work: the Read reuses the
// mapping and the header that Open's header read made, so one delivery maps its
// file once, reads its header once and decodes it at most once.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "component/image_io.h"
#include "rasters.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;

struct Case {
    const char* name;
    const char* file;  // made in the test, or from the corpus with a folder
    uint8_t deliveryMode;
    int32_t hostWidth, hostHeight;  // 0: the picture's own size
    uint64_t decodes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReadFileWork : public testing::TestWithParam<Case> {
protected:
    testsupport::ScopedSearchPath search_{testsupport::LibDir()};
    testsupport::TempDir folder_;
};

TEST_P(ReadFileWork, OneDeliveryMapsItsFileOnceAndReadsItsHeaderOnce) {
    const Case& c = GetParam();
    std::filesystem::path path = folder_ / c.file;
    if (std::string(c.file).find('/') != std::string::npos)
        path = testsupport::CorpusDir() / c.file;
    else
        deliverytest::WriteSmoothPicture(path, 1203, 802);
    ImageIO io(nullptr, Services::Default());
    const CodecFileWork before = ReadCodecFileWork();
    OpenRequest open{};
    open.size = sizeof open;
    ImageDesc header{};
    ASSERT_EQ(io.Open(path.string().c_str(), &open, 1, &header), 1);
    const int32_t width = c.hostWidth ? c.hostWidth : header.width;
    const int32_t height = c.hostHeight ? c.hostHeight : header.height;
    Raster host(width, height, static_cast<int32_t>(DocumentStride(width, 3)), 24, 0);
    ReadRequest read{};
    read.size = sizeof read;
    read.deliveryMode = c.deliveryMode;
    ASSERT_EQ(CallSlot<ReadFn>(&io, kSlotRead, &read, int32_t{1}, &host.desc, static_cast<void*>(nullptr), int32_t{0}),
              1);
    const CodecFileWork after = ReadCodecFileWork();
    EXPECT_EQ(after.mappings - before.mappings, 1u);
    EXPECT_EQ(after.headerReads - before.headerReads, 1u);
    EXPECT_EQ(after.decodes - before.decodes, c.decodes);
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, ReadFileWork,
    testing::Values(Case{"JpegFitReduced", "a.jpg", 1, 150, 100, 1},
                    Case{"JpegFillReduced", "a.jpg", 5, 100, 150, 1},
                    Case{"JpegAsIs", "a.jpg", 0, 0, 0, 1},
                    Case{"TiffFit", "a.tif", 4, 150, 100, 1},
                    Case{"TiffAsIs", "a.tif", 0, 0, 0, 1},
                    Case{"CameraJpegPastItsThumbnail", "jpeg/bench/iphone_hdr_YES.jpg", 1, 600, 900, 1},
                    Case{"CameraJpegByItsThumbnail", "jpeg/bench/iphone_hdr_YES.jpg", 2, 120, 160, 0}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
