// Secondary Capture images that DCMTK's command-line tools read back, with fresh
// UIDs in every save.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dicom_client.h"
#include "dicom_fixtures.h"
#include "dicom_tools.h"
#include "png_io.h"
#include "test_support.h"

namespace testsupport {
namespace {

// The value dcmdump shows for a tag, e.g. "(0008,0018) UI [1.2.3]" gives 1.2.3.
std::string DumpedValue(const std::string& dump, const std::string& tag) {
    // Skips the "[" before a string or the "=" before a UID's name, then reads up to "]" or a
    // space, so "US 17" gives 17. A value with spaces is cut at the first one, and an absent tag
    // gives an empty string. The tag's hex digits must be in lower case, as dcmdump prints them.
    const std::regex line("\\(" + tag + "\\) [A-Z]{2} [\\[=]?([^\\] ]*)");
    std::smatch match;
    return std::regex_search(dump, match, line) ? match[1].str() : std::string();
}

TEST(DicomSave, DcmtkToolsReadASecondaryCaptureImage) {
    TempDir folder;
    // 33 pixels of three bytes fill 99 bytes, one short of a multiple of four, so padding saved as
    // pixels would shift the rows compared below.
    const TestRaster raster(33, 17, 100);
    const auto path = folder / "saved.dcm";
    {
        // The client ends with this block, before a tool reads the file.
        DicomClient client;
        ASSERT_TRUE(client);
        ASSERT_TRUE(client.Save(path.string(), &raster.desc));
    }
    const ToolResult part10 = RunTool("dcmftest " + Quoted(path));
    EXPECT_EQ(part10.status, 0) << part10.output;

    const ToolResult dump = RunTool("dcmdump " + Quoted(path));
    ASSERT_EQ(dump.status, 0) << dump.output;
    // dcmdump can warn and still exit with 0, so its output is searched as well.
    EXPECT_EQ(dump.output.find("\nW: "), std::string::npos) << dump.output;
    EXPECT_EQ(dump.output.find("\nE: "), std::string::npos) << dump.output;
    // The values follow from the raster and its format: 17 rows, 33 columns, and a high bit of 7,
    // one less than the 8 bits stored.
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
            // The PNG holds red first and the raster blue first, so the channels are swapped
            // before comparing.
            bgr.insert(bgr.end(), {p[2], p[1], p[0]});
        }
        EXPECT_EQ(bgr, raster.Row(y)) << "row " << y;
    }
}

TEST(DicomSave, EverySaveHasFreshUids) {
    TempDir folder;
    const TestRaster raster(8, 8, 24);
    // One client makes both saves, so the UIDs must change between calls, not just between loads
    // of the module.
    DicomClient client;
    ASSERT_TRUE(client);
    std::vector<std::string> dumps;
    for (const char* name : {"a.dcm", "b.dcm"}) {
        ASSERT_TRUE(client.Save((folder / name).string(), &raster.desc));
        dumps.push_back(RunTool("dcmdump " + Quoted(folder / name)).output);
    }
    for (const char* tag : {"0008,0018", "0020,000d", "0020,000e"}) {
        const std::string first = DumpedValue(dumps[0], tag);
        // A UID missing from the first dump alone would also differ from the second's, so
        // emptiness is ruled out first.
        EXPECT_FALSE(first.empty()) << tag;
        EXPECT_NE(first, DumpedValue(dumps[1], tag)) << tag;
    }
    // The file meta header repeats the data set's SOP Instance UID; a fresh UID in just one of the
    // two places would make the file contradict itself.
    EXPECT_EQ(DumpedValue(dumps[0], "0002,0003"), DumpedValue(dumps[0], "0008,0018"));
}

}  // namespace
}  // namespace testsupport
