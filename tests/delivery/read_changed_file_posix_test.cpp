// A file changed between Open and Read: the Read delivers the file as it is then,
// as an Open and a Read of it afresh do, though Open's header read still has the
// old one mapped. (Windows refuses to replace a mapped file or cut it short.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "component/image_io.h"
#include "rasters.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using deliverytest::Raster;
using Path = std::filesystem::path;

class ReadChangedFile : public testing::Test {
protected:
    // The host's bytes after a Read in mode 0; empty when Open or Read fails.
    static std::vector<uint8_t> Delivered(ImageIO& io) {
        Raster host(400, 300, 1200, 24, 0x77);
        ReadRequest read{};
        read.size = sizeof read;
        const int32_t result =
            CallSlot<ReadFn>(&io, kSlotRead, &read, int32_t{1}, &host.desc, static_cast<void*>(nullptr), int32_t{0});
        return result ? host.bytes : std::vector<uint8_t>{};
    }
    static int32_t Open(ImageIO& io, const Path& path) {
        OpenRequest open{};
        open.size = sizeof open;
        return io.Open(path.string().c_str(), &open, 1, nullptr);
    }
};

TEST_F(ReadChangedFile, DeliversTheFileAsItIsAtTheRead) {
    struct Case {
        const char* name;
        void (*change)(const Path& path, const Path& other);
    };
    const Case cases[] = {
        {"replaced", [](const Path& path, const Path& other) { std::filesystem::rename(other, path); }},
        {"rewritten in place",
         [](const Path& path, const Path& other) { testsupport::WriteFile(path, testsupport::ReadFile(other)); }},
        // Reading the old mapping past the new end would fault.
        {"cut short in place",
         [](const Path& path, const Path&) {
             ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(std::filesystem::file_size(path) / 2)), 0);
         }},
    };
    for (const Case& c : cases) {
        testsupport::TempDir folder;
        const Path path = folder / "a.jpg";
        deliverytest::WriteSmoothPicture(path, 400, 300);
        deliverytest::WriteSmoothPicture(folder / "b.jpg", 20, 50);
        ImageIO io(nullptr, Services::Default());
        ASSERT_EQ(Open(io, path), 1) << c.name;
        c.change(path, folder / "b.jpg");
        const std::vector<uint8_t> delivered = Delivered(io);
        ImageIO afresh(nullptr, Services::Default());
        ASSERT_EQ(Open(afresh, path), 1) << c.name;
        const std::vector<uint8_t> expected = Delivered(afresh);
        ASSERT_FALSE(expected.empty()) << c.name;
        EXPECT_TRUE(delivered == expected) << c.name;
    }
}

}  // namespace
