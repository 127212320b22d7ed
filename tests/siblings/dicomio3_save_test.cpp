// SaveDicom: Secondary Capture images that this component reads back, and a
// target left alone by a failed save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dicom_client.h"
#include "dicom_fixtures.h"
#include "test_support.h"

namespace testsupport {
namespace {

// The order of a directory listing is unspecified, so callers compare the number of names, or the
// whole list where a single entry is expected.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(DicomSave, SavedImageOpensAgainWithTheSamePixels) {
    struct Case {
        int width, height, stride;
    };
    // Odd widths, the smallest picture, and a stride wider than the rows need.
    for (const Case& c : {Case{33, 17, 100}, Case{1, 1, 4}, Case{3, 5, 10}, Case{64, 3, 202}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TempDir folder;
        const TestRaster raster(c.width, c.height, c.stride);
        DicomClient client;
        ASSERT_TRUE(client);
        ASSERT_TRUE(client.Save((folder / "saved.dcm").string(), &raster.desc));
        ASSERT_TRUE(client.Open((folder / "saved.dcm").string()));
        const BITMAPINFOHEADER header = client.Info();
        ASSERT_EQ(header.biWidth, c.width);
        ASSERT_EQ(header.biHeight, c.height);
        const std::vector<uint8_t> rows = client.Pixels();
        // Rows come back padded to four bytes whatever stride was saved: width 33 gives 99 bytes
        // rounded up to 100, width 3 gives 9 rounded up to 12, and width 64 stays at 192.
        const size_t rowBytes = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
        for (int y = 0; y < c.height; ++y) {
            const auto start = rows.begin() + static_cast<ptrdiff_t>(y * rowBytes);
            // Stops after width * 3 bytes, so the padding that follows in `rows` is not compared.
            EXPECT_EQ(std::vector<uint8_t>(start, start + c.width * 3), raster.Row(y)) << "row " << y;
        }
    }
}

TEST(DicomSave, RefusedOrFailedSavesLeaveTheTargetAsItWas) {
    TempDir folder;
    const auto path = folder / "existing.dcm";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(path, old);
    const TestRaster good(4, 4, 12);
    struct Case {
        const char* name;
        imageio3::ImageDesc desc;
    };
    // The last entry has a stride that fits its row, 65536 * 3 = 196608, which leaves the width as
    // the reason to refuse. It also claims far more bytes than the 4 x 4 raster was made for, so
    // the refusal has to come before the pixels are read.
    const Case cases[] = {
        {"no pixels", {0, 4, 4, 12, 1, 24, nullptr}},
        {"width 0", {0, 0, 4, 12, 1, 24, good.desc.bits}},
        {"height 0", {0, 4, 0, 12, 1, 24, good.desc.bits}},
        {"negative width", {0, -4, 4, 12, 1, 24, good.desc.bits}},
        {"negative height", {0, 4, -4, 12, 1, 24, good.desc.bits}},
        {"stride shorter than a row", {0, 4, 4, 11, 1, 24, good.desc.bits}},
        {"width beyond 16 bits", {0, 65536, 1, 196608, 1, 24, good.desc.bits}},
    };
    DicomClient client;
    ASSERT_TRUE(client);
    for (const auto& c : cases) EXPECT_FALSE(client.Save(path.string(), &c.desc)) << c.name;
    EXPECT_FALSE(client.Save(path.string(), nullptr));
    // One look after all the refusals is enough, because a save that had touched the file would
    // have left something other than `old`.
    EXPECT_EQ(ReadFile(path), old);

    // Written completely, then the rename over a folder fails: the folder stays.
    std::filesystem::create_directory(folder / "folder.dcm");
    EXPECT_FALSE(client.Save((folder / "folder.dcm").string(), &good.desc));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.dcm"));
    EXPECT_FALSE(client.Save((folder / "missing" / "x.dcm").string(), &good.desc));
    EXPECT_FALSE(client.Save("", &good.desc));
    // The two entries are existing.dcm and folder.dcm; the saves into a missing folder and to an
    // empty path must not add a third.
    EXPECT_EQ(FolderEntries(folder.path()).size(), 2u) << "a temporary file was left behind";
}

TEST(DicomSave, ASaveReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempDir folder;
    const auto path = folder / "existing.dcm";
    WriteFile(path, {'o', 'l', 'd'});
    const TestRaster raster(5, 2, 16);
    DicomClient client;
    ASSERT_TRUE(client);
    ASSERT_TRUE(client.Save(path.string(), &raster.desc));
    // Comparing the whole list checks both that the target kept its name and that nothing lies
    // beside it.
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"existing.dcm"});
    ASSERT_TRUE(client.Open(path.string()));
    EXPECT_EQ(client.Info().biWidth, 5);
}

}  // namespace
}  // namespace testsupport
