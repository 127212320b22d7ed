// JPEG 2000 and HTJ2K frames of the corpus against another reader's decode of the
// same frames, by the corpus's DICOM rule: GDCM decompresses the file to native
// pixel data, which dcmj2pnm renders as the corpus references are rendered (the
// first window, else min-max); HTJ2K, which that GDCM does not read, goes through
// OpenJPH's ojph_expand, whose RGB output needs no windowing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "compare_rules.h"
#include "dicom_client.h"
#include "dicom_fixtures.h"
#include "dicom_tools.h"
#include "png_io.h"
#include "rgb_picture.h"
#include "test_support.h"

namespace testsupport {
namespace {

using Path = std::filesystem::path;
using OtherReader = std::optional<PngImage> (*)(const Path& file, const TempDir& scratch, std::string& error);

std::optional<PngImage> GdcmThenDcmj2pnm(const Path& file, const TempDir& scratch, std::string& error) {
    const Path raw = scratch / "native.dcm";
    const Path png = scratch / "other.png";
    const ToolResult native = RunTool("gdcmconv --raw " + Quoted(file) + " " + Quoted(raw));
    if (native.status != 0) {
        error = "gdcmconv: " + native.output;
        return std::nullopt;
    }
    ToolResult render = RunTool("dcmj2pnm +on +Wi 1 " + Quoted(raw) + " " + Quoted(png));
    if (render.status != 0) render = RunTool("dcmj2pnm +on +Wm " + Quoted(raw) + " " + Quoted(png));
    if (render.status != 0) {
        error = "dcmj2pnm: " + render.output;
        return std::nullopt;
    }
    return ReadPng(png);
}

// An 8-bit binary PPM as ojph_expand writes it.
std::optional<PngImage> ReadPpm(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    PngImage image;
    in >> magic >> image.width >> image.height >> maxValue;
    if (!in || magic != "P6" || maxValue != 255) return std::nullopt;
    in.get();
    image.channels = 3;
    image.pixels.resize(size_t{image.width} * image.height * 3);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return in ? std::optional(std::move(image)) : std::nullopt;
}

// The file's only frame, in one fragment, as dcmdump writes pixel items out.
std::optional<PngImage> OpenJphExpand(const Path& file, const TempDir& scratch, std::string& error) {
    const ToolResult dump = RunTool("dcmdump -q +W " + Quoted(scratch.path()) + " " + Quoted(file));
    const Path codeStream = scratch / (file.filename().string() + ".1.raw");
    const Path j2c = scratch / "frame.j2c";
    std::error_code ignored;
    std::filesystem::rename(codeStream, j2c, ignored);
    const ToolResult expand = RunTool("ojph_expand -i " + Quoted(j2c) + " -o " + Quoted(scratch / "other.ppm"));
    if (dump.status != 0 || expand.status != 0) {
        error = dump.output + expand.output;
        return std::nullopt;
    }
    return ReadPpm(scratch / "other.ppm");
}

struct J2kFile {
    const char* name;
    OtherReader reader;
};

// Every JPEG 2000 and HTJ2K file of the corpus with a usable code stream.
const J2kFile kJ2kFiles[] = {
    {"pydicom-data/693_J2KR.dcm", &GdcmThenDcmj2pnm},
    {"pydicom-data/MR2_J2KI.dcm", &GdcmThenDcmj2pnm},
    {"pydicom-data/RG3_J2KI.dcm", &GdcmThenDcmj2pnm},
    {"pydicom-data/US1_J2KI.dcm", &GdcmThenDcmj2pnm},
    {"pydicom-data/liver_j2k.dcm", &GdcmThenDcmj2pnm},
    {"pydicom-data/liver_nonbyte_aligned_j2k.dcm", &GdcmThenDcmj2pnm},
    {"pydicom/693_J2KI.dcm", &GdcmThenDcmj2pnm},
    {"pydicom/GDCMJ2K_TextGBR.dcm", &GdcmThenDcmj2pnm},
    {"pydicom/J2K_pixelrep_mismatch.dcm", &GdcmThenDcmj2pnm},
    {"pydicom/JPEG2000.dcm", &GdcmThenDcmj2pnm},
    {"pydicom/SC_rgb_gdcm_KY.dcm", &GdcmThenDcmj2pnm},
    {"pydicom/examples_jpeg2k.dcm", &GdcmThenDcmj2pnm},
    {"pydicom-data/HTJ2K_08_RGB.dcm", &OpenJphExpand},
};

int LargestDifference(const RgbPicture& ours, const PngImage& other) {
    int largest = 0;
    for (uint32_t y = 0; y < other.height; ++y)
        for (uint32_t x = 0; x < other.width; ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(ours.image.Pixel(x, y)[c] - other.Pixel(x, y)[c]));
    return largest;
}

TEST(DicomJpeg2000, EveryFrameMatchesAnotherReadersDecode) {
    std::printf("%-45s %9s %s\n", "file", "size", "largest channel difference");
    for (const J2kFile& file : kJ2kFiles) {
        SCOPED_TRACE(file.name);
        const auto picture = DecodeDicom(DicomCorpusFile(file.name));
        ASSERT_TRUE(picture) << "OpenDicom failed";
        BITMAPINFO info{};
        info.bmiHeader = picture->header;
        const auto ours = ToRgb(info, picture->rows, {}, RowOrder::TopFirst);
        ASSERT_TRUE(ours);

        TempDir scratch;
        std::string error;
        const auto other = file.reader(DicomCorpusFile(file.name), scratch, error);
        ASSERT_TRUE(other) << error;
        ASSERT_EQ(other->width, static_cast<uint32_t>(picture->width));
        ASSERT_EQ(other->height, static_cast<uint32_t>(picture->height));
        EXPECT_EQ(CompareByRule(*ours, *other, "loose"), "");
        std::printf("%-45s %4dx%-4d %d\n", file.name, picture->width, picture->height,
                    LargestDifference(*ours, *other));
    }
}

}  // namespace
}  // namespace testsupport
