// The reference receiver: BMP files in its folder, or a line on standard output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "component/image_io.h"
#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "double_module.h"
#include "system.h"
#include "test_support.h"

namespace {

using namespace imageio3;
namespace relay = siblings::relay;

constexpr char kFolderVariable[] = "IMAGEIO3_RELAY_DIR";

// Sets the receiver's folder for one scope. The destructor sets null, not the earlier value, so
// two of these must not overlap; it can't be copied, so that a copy doesn't clear the variable
// early.
class ScopedFolderVariable {
public:
    explicit ScopedFolderVariable(const char* value) { testsupport::system::SetVariable(kFolderVariable, value); }
    ~ScopedFolderVariable() { testsupport::system::SetVariable(kFolderVariable, nullptr); }
    ScopedFolderVariable(const ScopedFolderVariable&) = delete;
    ScopedFolderVariable& operator=(const ScopedFolderVariable&) = delete;
};

// A 24-bit test picture whose rows are padded to two bytes, not to the four of a BMP: width 5
// takes 15 bytes and a stride of 16, width 3 takes 9 and a stride of 10. `desc` points into
// `bytes`, so pass it by reference; a copy would still point at the first object's pixels.
struct Raster {
    std::vector<uint8_t> bytes;
    ImageDesc desc{};
    Raster(int32_t width, int32_t height) : bytes(static_cast<size_t>((width * 3 + 1) & ~1) * height) {
        desc = {0, width, height, (width * 3 + 1) & ~1, 1, 24, bytes.data()};
        // Gives 3, 10, 17 and so on, wrapping at 256, so that neighbouring bytes differ and a
        // shifted row shows. The checksum test repeats the first six values.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is made unsigned before the shift, because as an int a value of 128 or more
    // would reach the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class Relay3 : public testing::Test {
protected:
    // Loads the receiver anew for each call. A failed load gives 99, which matches neither the 1
    // nor the 0 that the tests expect.
    uint32_t Receive(Raster& raster, int32_t value1 = 0, int32_t value2 = 0) {
        const ComponentRef receiver = ComponentRef::Load(relay::kFile);
        return receiver ? receiver.Call<relay::ReceiveRasterFn>(relay::kReceiveRaster, &raster.desc, value1, value2)
                        : 99u;
    }
    testsupport::ScopedSearchPath search_{testsupport::LibDir()};
    testsupport::TempDir folder_;
};

TEST_F(Relay3, StoresEachRasterAsTheNextNumberedBmp) {
    ScopedFolderVariable variable(folder_.path().string().c_str());
    Raster raster(5, 3);
    ASSERT_EQ(Receive(raster), 1u);
    const std::vector<uint8_t> bmp = testsupport::ReadFile(folder_ / "relay-1.bmp");
    // 54 bytes of headers, then three rows of 15 pixel bytes padded to 16, 102 bytes in all.
    ASSERT_EQ(bmp.size(), 54u + 16u * 3u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 18), 5u);
    EXPECT_EQ(Le32(bmp, 22), 3u);
    EXPECT_EQ(bmp[28], 24);
    for (int y = 0; y < 3; ++y)  // bottom row first, rows padded to four bytes
        EXPECT_EQ(0, std::memcmp(&bmp[54 + (2 - y) * 16], &raster.bytes[y * raster.desc.stride], 15)) << "row " << y;

    // With 1 and 7 present the next number is 8, so numbering goes on from the highest and doesn't
    // fill gaps. relay-x9 has no plain number after the dash and must not push the count to 10.
    testsupport::WriteFile(folder_ / "relay-7.bmp", {1});
    testsupport::WriteFile(folder_ / "relay-x9.bmp", {1});
    ASSERT_EQ(Receive(raster), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "relay-8.bmp"));
    EXPECT_EQ(testsupport::ReadFile(folder_ / "relay-7.bmp").size(), 1u) << "an existing file is never replaced";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) files += entry.is_regular_file();
    // relay-1, relay-7, relay-x9 and relay-8.
    EXPECT_EQ(files, 4u) << "no temporary file is left behind";
}

TEST_F(Relay3, FailsWhenTheFolderCannotTakeTheFileOrTheRasterIsUnusable) {
    Raster raster(4, 4);
    {
        const std::string missing = (folder_ / "missing").string();
        ScopedFolderVariable variable(missing.c_str());
        EXPECT_EQ(Receive(raster), 0u);
    }
    ScopedFolderVariable variable(folder_.path().string().c_str());
    // ForbidWriting may give back nothing, and then this step is skipped. Otherwise the returned
    // function must be called before going on, or the later refusals could be due to the folder
    // and not to the raster.
    if (const auto allowWriting = testsupport::system::ForbidWriting(folder_.path())) {
        EXPECT_EQ(Receive(raster), 0u);
        allowWriting();
    }
    // A row of 4 pixels needs 12 bytes, so 11 is one short. The stride is put right again before
    // the depth is changed, so that each call has one thing wrong.
    raster.desc.stride = 11;
    EXPECT_EQ(Receive(raster), 0u);
    raster.desc.stride = 12;
    raster.desc.bitsPerPixel = 32;
    EXPECT_EQ(Receive(raster), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(Relay3, PrintsSizeValuesAndChecksumWithoutAFolder) {
    ScopedFolderVariable variable(nullptr);
    Raster raster(2, 1);
    testing::internal::CaptureStdout();
    const uint32_t result = Receive(raster, -1, 42);
    // Capturing ends before the first check, so that a failure message isn't swallowed with the
    // output.
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1u);
    // FNV-1a 64 of the six pixel bytes 3, 10, 17, 24, 31, 38.
    uint64_t sum = 1469598103934665603ull;
    for (int b : {3, 10, 17, 24, 31, 38}) sum = (sum ^ static_cast<uint64_t>(b)) * 1099511628211ull;
    char expected[128];
    std::snprintf(expected, sizeof expected, "relay3: 2 x 1, values -1 42, checksum %016llx\n",
                  static_cast<unsigned long long>(sum));
    EXPECT_EQ(line, expected);
}

// The whole road with the real resampler and receiver: a graphic document from
// its double, fitted by RelayFile into 30 x 20 and stored by relay3.
TEST_F(Relay3, RelayFileStoresTheFittedPicture) {
    // Both folders are searched: the graphic component comes from the doubles, the resampler and
    // the receiver from the real libraries.
    testsupport::ScopedSearchPath search(std::vector{testsupport::LibDir(), testsupport::DoublesDir()});
    testsupport::DoubleModule graphic(siblings::graphic::kFile);
    graphic.control().width = 300;
    graphic.control().height = 100;
    const auto document = folder_ / "picture.qgf";
    testsupport::WriteFile(document, {1});
    // Kept apart from folder_, which holds the document.
    const testsupport::TempDir output;
    ScopedFolderVariable variable(output.path().string().c_str());
    ImageIO io(nullptr, Services::Default());
    const int32_t size[2] = {30, 20};
    ASSERT_EQ(CallSlot<RelayFileFn>(&io, kSlotRelayFile, document.string().c_str(), size, 0, 0, 0, 0), 1);
    const std::vector<uint8_t> bmp = testsupport::ReadFile(output / "relay-1.bmp");
    // A row of 30 pixels is 90 bytes, padded to 92.
    ASSERT_EQ(bmp.size(), 54u + 92u * 20u);
    EXPECT_EQ(Le32(bmp, 18), 30u);
    EXPECT_EQ(Le32(bmp, 22), 20u);
    // 300 x 100 fitted into 30 x 20 is 30 x 10 in rows 5 to 14: white above and below.
    auto pixel = [&](int x, int y) { return &bmp[54 + (19 - y) * 92 + x * 3]; };
    // Rows 4 and 15 are the white rows that touch the picture, so a picture placed one row too
    // high or too low is caught.
    EXPECT_EQ(pixel(15, 4)[0], 255);
    EXPECT_EQ(pixel(15, 15)[1], 255);
    EXPECT_NE(std::memcmp(pixel(15, 10), "\xFF\xFF\xFF", 3), 0);
}

}  // namespace
