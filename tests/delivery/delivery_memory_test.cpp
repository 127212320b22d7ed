// What a full delivery of a real file costs the module: its page memory and the
// codec's pixel buffers together stay within one document raster and a few rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "component/image_io.h"
#include "platform/platform.h"
#include "rasters.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;

// Room for headers and a batch of scratch rows of the widest picture below.
constexpr uint64_t kSmallBuffers = 64 * 1024;

// Page memory and codec pixel buffers live in different libraries, each with its
// own tally; the sum of their high-water marks bounds the most held at once.
class PeakMemory {
public:
    PeakMemory()
        : pagesAtStart_(platform::ReadCounters().pageBytesHeld), codecAtStart_(ReadCodecBufferBytes().held) {
        platform::RestartPagePeak();
        RestartCodecBufferPeak();
    }
    uint64_t Above() const {
        return platform::ReadCounters().pageBytesPeak - pagesAtStart_ + ReadCodecBufferBytes().peak - codecAtStart_;
    }

private:
    uint64_t pagesAtStart_;
    uint64_t codecAtStart_;
};

struct Case {
    const char* name;
    const char* file;
    void (*write)(const std::filesystem::path& path, int32_t width, int32_t height);
    int32_t width;
    int32_t height;
};

class DeliveryMemory : public testing::TestWithParam<Case> {};

TEST_P(DeliveryMemory, FullDeliveryHoldsOneDocumentRaster) {
    const Case& c = GetParam();
    testsupport::TempDir folder;
    const auto path = folder / c.file;
    c.write(path, c.width, c.height);
    const int64_t stride = DocumentStride(c.width, 3);
    Raster host(c.width, c.height, static_cast<int32_t>(stride), 24, 0);
    {
        ImageIO io(nullptr, Services::Default());
        const PeakMemory peak;
        OpenRequest open{};
        open.size = sizeof open;
        ImageDesc header{};
        ASSERT_EQ(io.Open(path.string().c_str(), &open, 1, &header), 1);
        ReadRequest read{};
        read.size = sizeof read;
        ASSERT_EQ(CallSlot<ReadFn>(&io, kSlotRead, &read, int32_t{1}, &host.desc, static_cast<void*>(nullptr),
                                   int32_t{0}),
                  1);
        EXPECT_LE(peak.Above(), static_cast<uint64_t>(stride * c.height) + kSmallBuffers);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeliveryMemory,
                         testing::Values(Case{"JpegOfOddWidth", "odd.jpg", deliverytest::WriteSmoothPicture, 1203, 802},
                                         Case{"JpegOfWidthMultipleOfFour", "four.jpg", deliverytest::WriteSmoothPicture, 1200, 800}),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
