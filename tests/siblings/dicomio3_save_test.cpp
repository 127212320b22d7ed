// SaveDicom: Secondary Capture images that this component and DCMTK's own tools
// read back, fresh UIDs, and a target left alone by a failed save.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dicom_client.h"
#include "dicom_tools.h"
#include "png_io.h"
#include "test_support.h"

namespace testsupport {
namespace {

// A document-layout raster (top row first, blue, green, red) with a pattern that
// tells every pixel and channel apart; bytes beyond width * 3 hold 0xee.
struct TestRaster {
    TestRaster(int width, int height, int stride) : pixels(static_cast<size_t>(stride) * height, 0xee) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>(y) * stride + x * 3];
                p[0] = static_cast<uint8_t>(x * 7 + y);
                p[1] = static_cast<uint8_t>(y * 5 ^ x);
                p[2] = static_cast<uint8_t>(x * y + 11);
            }
        desc = {0, width, height, stride, 1, 24, pixels.data()};
    }
    std::vector<uint8_t> Row(int y) const {
        const auto start = pixels.begin() + static_cast<ptrdiff_t>(y) * desc.stride;
        return {start, start + desc.width * 3};
    }
    std::vector<uint8_t> pixels;
    imageio3::ImageDesc desc{};
};

// The value dcmdump shows for a tag, e.g. "(0008,0018) UI [1.2.3]" gives 1.2.3.
std::string DumpedValue(const std::string& dump, const std::string& tag) {
    const std::regex line("\\(" + tag + "\\) [A-Z]{2} [\\[=]?([^\\] ]*)");
    std::smatch match;
    return std::regex_search(dump, match, line) ? match[1].str() : std::string();
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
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
        const size_t rowBytes = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
        for (int y = 0; y < c.height; ++y) {
            const auto start = rows.begin() + static_cast<ptrdiff_t>(y * rowBytes);
            EXPECT_EQ(std::vector<uint8_t>(start, start + c.width * 3), raster.Row(y)) << "row " << y;
        }
    }
}

TEST(DicomSave, DcmtkToolsReadASecondaryCaptureImage) {
    TempDir folder;
    const TestRaster raster(33, 17, 100);
    const auto path = folder / "saved.dcm";
    {
        DicomClient client;
        ASSERT_TRUE(client);
        ASSERT_TRUE(client.Save(path.string(), &raster.desc));
    }
    const ToolResult part10 = RunTool("dcmftest " + Quoted(path));
    EXPECT_EQ(part10.status, 0) << part10.output;

    const ToolResult dump = RunTool("dcmdump " + Quoted(path));
    ASSERT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(dump.output.find("\nW: "), std::string::npos) << dump.output;
    EXPECT_EQ(dump.output.find("\nE: "), std::string::npos) << dump.output;
    const std::pair<const char*, const char*> expected[] = {
        {"0002,0010", "LittleEndianExplicit"},
        {"0008,0016", "SecondaryCaptureImageStorage"},
        {"0008,0060", "OT"},
        {"0008,0064", "WSD"},
        {"0028,0002", "3"},
        {"0028,0004", "RGB"},
        {"0028,0006", "0"},
        {"0028,0010", "17"},
        {"0028,0011", "33"},
        {"0028,0100", "8"},
        {"0028,0101", "8"},
        {"0028,0102", "7"},
        {"0028,0103", "0"},
    };
    for (const auto& [tag, value] : expected) EXPECT_EQ(DumpedValue(dump.output, tag), value) << tag;
    // Type 2 attributes of the patient, study, series and equipment modules: present.
    for (const char* tag : {"0010,0010", "0010,0020", "0010,0030", "0010,0040", "0008,0020", "0008,0030",
                            "0008,0090", "0020,0010", "0008,0050", "0020,0011", "0020,0013", "0020,0020",
                            "0008,0070"})
        EXPECT_NE(dump.output.find(std::string("(") + tag + ")"), std::string::npos) << tag;

    const auto png = folder / "saved.png";
    const ToolResult convert = RunTool("dcmj2pnm +on " + Quoted(path) + " " + Quoted(png));
    ASSERT_EQ(convert.status, 0) << convert.output;
    const auto image = ReadPng(png);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 33u);
    ASSERT_EQ(image->height, 17u);
    for (int y = 0; y < 17; ++y) {
        std::vector<uint8_t> bgr;
        for (int x = 0; x < 33; ++x) {
            const uint8_t* p = image->Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            bgr.insert(bgr.end(), {p[2], p[1], p[0]});
        }
        EXPECT_EQ(bgr, raster.Row(y)) << "row " << y;
    }
}

TEST(DicomSave, EverySaveHasFreshUids) {
    TempDir folder;
    const TestRaster raster(8, 8, 24);
    DicomClient client;
    ASSERT_TRUE(client);
    std::vector<std::string> dumps;
    for (const char* name : {"a.dcm", "b.dcm"}) {
        ASSERT_TRUE(client.Save((folder / name).string(), &raster.desc));
        dumps.push_back(RunTool("dcmdump " + Quoted(folder / name)).output);
    }
    for (const char* tag : {"0008,0018", "0020,000d", "0020,000e"}) {
        const std::string first = DumpedValue(dumps[0], tag);
        EXPECT_FALSE(first.empty()) << tag;
        EXPECT_NE(first, DumpedValue(dumps[1], tag)) << tag;
    }
    EXPECT_EQ(DumpedValue(dumps[0], "0002,0003"), DumpedValue(dumps[0], "0008,0018"));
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
    EXPECT_EQ(ReadFile(path), old);

    // Written completely, then the rename over a folder fails: the folder stays.
    std::filesystem::create_directory(folder / "folder.dcm");
    EXPECT_FALSE(client.Save((folder / "folder.dcm").string(), &good.desc));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.dcm"));
    EXPECT_FALSE(client.Save((folder / "missing" / "x.dcm").string(), &good.desc));
    EXPECT_FALSE(client.Save("", &good.desc));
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
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"existing.dcm"});
    ASSERT_TRUE(client.Open(path.string()));
    EXPECT_EQ(client.Info().biWidth, 5);
}

}  // namespace
}  // namespace testsupport
