// What a full delivery of a real file costs the module: its page memory and the
// codec's pixel buffers together stay within one document raster and a few rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "component/image_io.h"
#include "fixtures.h"
#include "platform/platform.h"
#include "rasters.h"
#include "test_support.h"
#include "tiff_fixtures.h"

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

using Writer = void (*)(const std::filesystem::path& path, int32_t width, int32_t height);

struct Case {
    const char* name;
    const char* file;
    Writer write;
    int32_t width;
    int32_t height;
};

// A sample of every channel varies over the picture.
uint64_t Gradient(const codectest::TiffFile& file, uint32_t x, uint32_t y, uint16_t s) {
    const uint64_t range = (uint64_t{1} << file.bits) - 1;
    return (uint64_t{x} * 7 + uint64_t{y} * 13 + uint64_t{s} * 101) * range / (7 * file.width + 13 * file.height + 303);
}

// One strip holding the whole picture: the strip is larger than any row buffer.
template <uint16_t Bits, uint16_t Samples, uint16_t Planar, uint16_t Compression>
void WriteOneStripTiff(const std::filesystem::path& path, int32_t width, int32_t height) {
    codectest::TiffFile file;
    file.width = static_cast<uint32_t>(width);
    file.height = static_cast<uint32_t>(height);
    file.bits = Bits;
    file.samples = Samples;
    file.photometric = PHOTOMETRIC_RGB;
    file.planar = Planar;
    file.extra = Samples > 3 ? EXTRASAMPLE_UNASSALPHA : 0;
    file.rowsPerStrip = file.height;
    file.compression = Compression;
    file.predictor = PREDICTOR_HORIZONTAL;
    file.integer = Gradient;
    ASSERT_TRUE(codectest::WriteTiff(path, file));
}

// 256 colours; with a transparent one, which a 24-bit delivery shows white.
template <int Transparent>
void WriteGif(const std::filesystem::path& path, int32_t width, int32_t height) {
    std::vector<GifColorType> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i / 2)});
    containertest::GifFrame frame{0, 0, width, height, false, Transparent, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) frame.indexes.push_back(static_cast<uint8_t>((x + 3 * y) / 8));
    testsupport::WriteFile(path, containertest::MakeGif(width, height, colours, 0, frame));
}

// 32 bits with an alpha channel, clear, half and opaque pixels side by side.
void WriteBmpWithAlpha(const std::filesystem::path& path, int32_t width, int32_t height) {
    containertest::DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 32;
    spec.compression = 6;  // BI_ALPHABITFIELDS
    spec.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t alpha = x % 3 == 0 ? 0 : x % 3 == 1 ? 128 : 255;
            spec.pixels.insert(spec.pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77, alpha});
        }
    testsupport::WriteFile(path, containertest::MakeBmp(spec));
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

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

INSTANTIATE_TEST_SUITE_P(
    Formats, DeliveryMemory,
    testing::Values(
        Case{"JpegOfOddWidth", "odd.jpg", deliverytest::WriteSmoothPicture, 1203, 802},
        Case{"JpegOfWidthMultipleOfFour", "four.jpg", deliverytest::WriteSmoothPicture, 1200, 800},
        Case{"Tiff16BitsInOneStrip", "wide.tif", WriteOneStripTiff<16, 3, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE>,
             1203, 802},
        Case{"Tiff16BitPlanesWithAlpha", "planes.tif",
             WriteOneStripTiff<16, 4, PLANARCONFIG_SEPARATE, COMPRESSION_LZW>, 1203, 802},
        Case{"Tiff8BitsInOneStrip", "lzw.tif", WriteOneStripTiff<8, 3, PLANARCONFIG_CONTIG, COMPRESSION_LZW>, 1203, 802},
        Case{"GifOf8Bits", "indexed.gif", WriteGif<NO_TRANSPARENT_COLOR>, 1203, 802},
        Case{"GifWithATransparentColour", "clear.gif", WriteGif<0>, 1203, 802},
        Case{"BmpWithAlpha", "alpha.bmp", WriteBmpWithAlpha, 1203, 802}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
