// File saves driven through a scripted codec: the DIB handed to the encoder, the
// extension rule, JPEG settings, refusals and the DICOM branch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/sibling_slots.h"
#include "double_module.h"
#include "resolution_cases.h"
#include "save_case.h"
#include "scripted_codec.h"
#include "test_raster.h"
#include "test_support.h"
#include "interchange/save_file.h"

namespace {

using namespace imageio3;
using testsupport::CodecScript;
using testsupport::ScriptedServices;
using writingtest::TestRaster;

// Sets the resolutions and nothing else, so tests about quality or maker values fill those in
// themselves.
SaveRequest Request(uint32_t dpi = 300) {
    SaveRequest request{};
    request.xResolutionNumerator = dpi;
    request.xResolutionDenominator = 1;
    request.yResolutionNumerator = dpi;
    request.yResolutionDenominator = 1;
    return request;
}

int Count(const CodecScript& script, const std::string& call) {
    return static_cast<int>(std::count(script.calls.begin(), script.calls.end(), call));
}

// Checks the numbers at the point where the encoder receives them, so a wrong value here is a
// conversion error and not a file format's rounding. The DIB entry has values of its own: -1 and
// 600 dots per inch both expect 11810.
TEST(SaveResolution, EveryCaseReachesTheDibHeader) {
    for (const auto& c : writingtest::kResolutionCases) {
        SCOPED_TRACE(c.name);
        CodecScript script;
        ASSERT_EQ(writingtest::SaveCase(ScriptedServices(script), c, "/tmp/never-written.bmp"), 1);
        EXPECT_EQ(script.encodedHeader.bmiHeader.biXPelsPerMeter, c.xPelsPerMetre);
        EXPECT_EQ(script.encodedHeader.bmiHeader.biYPelsPerMeter, c.yPelsPerMetre);
    }
}

// The rule is dots per inch times 100 in 32 bits, times 0.3937..., cut towards zero: 301 gives
// 30100, then 11850.39, stored as 11850, and -1 gives -39. 300 is absent because the shared cases
// expect 11810 for it, where this product would give 11811.
TEST(SaveResolution, GeneralRuleWrapsAndTruncatesLikeThe32BitProduct) {
    // In the last case 21474837 * 100 is 2147483700, which is 53 above the largest int32_t, so the
    // product wraps to -2147483596 and the expected value is negative.
    struct Case { int32_t dpi; int32_t expected; } const cases[] = {
        {1, 39}, {72, 2834}, {96, 3779}, {299, 11771}, {301, 11850}, {402, 15826}, {600, 23622},
        {-1, -39}, {21474837, static_cast<int32_t>(static_cast<int32_t>(2147483700u) * 0.39370078740157477)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        CodecScript script;
        TestRaster raster(2, 2);
        // Compared with 0 and not with 1, because SaveWithResolutions passes the encoder's own
        // answer on, as SaveResult checks.
        ASSERT_NE(SaveWithResolutions(ScriptedServices(script), "x.bmp", raster.desc, c.dpi, 300), 0);
        EXPECT_EQ(script.encodedHeader.bmiHeader.biXPelsPerMeter, c.expected);
    }
}

// The encoder reads the raster's own rows where they lie, as a top-down DIB whose
// image size gives their stride; the codec writes each format's rows and padding
// from them (the real codec's files are compared with those of bottom-up DIBs in
// the codec's tests).
TEST(SaveDib, TheHeaderDescribesTheRastersOwnRowsTopRowFirst) {
    const struct {
        const char* path;
        int32_t width;
        int32_t stride;  // 0: the document stride
        uint16_t bitsPerPixel;
    } cases[] = {
        {"out.bmp", 5, 18, 32},  // read as 24 bits whatever it says; 3 bytes after each row's pixels
        {"one.tif", 1, 0, 24},   // stride 4, as the DIB's
        {"two.jpg", 2, 0, 24},   // stride 6, closer than the DIB's 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TestRaster raster(c.width, 3, c.stride);
        raster.desc.bitsPerPixel = c.bitsPerPixel;
        CodecScript script;
        SaveRequest request = Request();
        ASSERT_EQ(SaveFile(ScriptedServices(script), c.path, &raster.desc, 1, &request), 1);

        // The encoder has no other source for the stride: with a stride of 18, three rows give 54
        // bytes, while a width of 5 alone would suggest DIB rows of 16.
        const auto imageSize = static_cast<uint32_t>(raster.bytes.size());
        // The negative height marks the top row as first; 11810 is the value expected for 300 dots
        // per inch.
        EXPECT_EQ(script.encodedHeader.bmiHeader, writingtest::Header24(c.width, -3, imageSize, 11810, 11810));
        const BITMAPINFO zero{};
        EXPECT_EQ(std::memcmp(script.encodedHeader.bmiColors, zero.bmiColors, sizeof zero.bmiColors), 0);
        EXPECT_EQ(script.encodedFrom, raster.desc.bits) << "no copy of the picture";
        EXPECT_EQ(script.encodedBits, raster.bytes);
        EXPECT_EQ(script.lastPath, c.path);
        EXPECT_EQ(script.objectsAlive, 0);
    }
}

// What follows the last dot must match a whole extension, in upper or lower case. So "a.jpg.png"
// counts as png, a trailing space refuses "a.jpg ", and the dot in "/my.pics/photo" belongs to a
// folder and selects nothing. A refused path must not even create a codec object.
TEST(SaveExtension, ChoosesTheCodecOnlyForTheSavedExtensions) {
    struct Case { const char* path; bool accepted; } const cases[] = {
        {"a.jpg", true},   {"a.JPG", true},       {"a.Jpeg", true},    {"a.jpeg", true},
        {"a.bmp", true},   {"a.BMP", true},       {"a.tif", true},     {"dir.v2/a.TiF", true},
        {"a.tiff", true},  {"a.TIFF", true},      {"a.tiffs", false},  {"a.jpe", false},
        {"a.jfif", false}, {"a.dib", false},
        {"a.png", false},  {"photo", false},      {"/my.pics/photo", false},
        {"a.jp", false},   {"a.", false},         {"a.jpg.png", false}, {"a.jpgx", false},
        {"a.jpg ", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TestRaster raster(2, 2);
        CodecScript script;
        SaveRequest request = Request();
        EXPECT_EQ(SaveFile(ScriptedServices(script), c.path, &raster.desc, 1, &request), c.accepted ? 1 : 0);
        EXPECT_EQ(script.objectsCreated, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(script.lastPath, c.path);
        }
    }
}

TEST(SaveJpeg, QualityAndMakerValuesGoToJpegOnly) {
    struct Case { const char* path; uint8_t makerFlag; bool jpeg; } const cases[] = {
        {"a.jpg", 1, true}, {"a.JPEG", 7, true}, {"a.jpg", 0, true}, {"a.bmp", 1, false}, {"a.tif", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " flag " + std::to_string(c.makerFlag));
        TestRaster raster(2, 2);
        CodecScript script;
        SaveRequest request = Request();
        request.quality = 0;  // handed over unchanged, no range check
        request.makerExifFlag = c.makerFlag;
        // Ten different values, 0xA000, 0xA111 up to 0xA999, so that a value sent under the wrong
        // index shows.
        for (uint16_t i = 0; i < 10; ++i) request.makerExifValues[i] = static_cast<uint16_t>(0xA000 + i * 0x111);
        ASSERT_EQ(SaveFile(ScriptedServices(script), c.path, &raster.desc, 1, &request), 1);

        // The request's quality is 0, so 75 for BMP and TIFF shows that it was not handed over
        // there.
        EXPECT_EQ(script.lastQuality, c.jpeg ? 0 : 75);
        std::vector<std::pair<int, uint16_t>> expected;
        // A flag of 7 counts like 1: it is tested for being non-zero.
        if (c.jpeg && c.makerFlag)
            for (int i = 0; i < 10; ++i) expected.emplace_back(i, request.makerExifValues[i]);
        EXPECT_EQ(script.makerValues, expected);
        if (!expected.empty()) {
            // All ten before the encode.
            EXPECT_EQ(script.calls.back(), "EncodeImageFile");
            EXPECT_EQ(Count(script, "SetQukaExifFlag"), 10);
        }
    }
}

TEST(SaveRefusal, NothingReachesTheCodec) {
    TestRaster good(4, 3);
    // Changes a copy of the descriptor, so each case breaks one thing and the good raster stays
    // intact for the others.
    auto with = [&good](auto change) {
        ImageDesc desc = good.desc;
        change(desc);
        return desc;
    };
    // A width of 4 needs 12 bytes a row, so a stride of 11 is one too few. At 12 bytes or more a
    // row, 0x7FFFFFFF rows come to over 25 billion bytes, beyond a 32-bit image size. Mode 0x102
    // fails because its low byte is 2.
    struct Case { const char* name; ImageDesc raster; int32_t mode; SaveRequest request; } cases[] = {
        {"mode 0", good.desc, 0, Request()},
        {"mode 2", good.desc, 2, Request()},
        {"mode 0x102", good.desc, 0x102, Request()},
        {"no pixels", with([](ImageDesc& d) { d.bits = nullptr; }), 1, Request()},
        {"width 0", with([](ImageDesc& d) { d.width = 0; }), 1, Request()},
        {"height -3", with([](ImageDesc& d) { d.height = -3; }), 1, Request()},
        {"stride below 3 x width", with([](ImageDesc& d) { d.stride = 11; }), 1, Request()},
        {"negative stride", with([](ImageDesc& d) { d.stride = -12; }), 1, Request()},
        {"more than 32 bits of rows", with([](ImageDesc& d) { d.height = 0x7FFFFFFF; }), 1, Request()},
        {"x denominator 0", good.desc, 1, [] { auto r = Request(); r.xResolutionDenominator = 0; return r; }()},
        {"y denominator 0", good.desc, 1, [] { auto r = Request(); r.yResolutionDenominator = 0; return r; }()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CodecScript script;
        EXPECT_EQ(SaveFile(ScriptedServices(script), "x.jpg", &c.raster, c.mode, &c.request), 0);
        EXPECT_EQ(script.objectsCreated, 0);
    }
    CodecScript script;
    EXPECT_EQ(SaveFile(ScriptedServices(script), "x.jpg", nullptr, 1, nullptr), 0);
    // A request is required on this route, unlike the DICOM saves below, which pass null and
    // succeed.
    EXPECT_EQ(SaveFile(ScriptedServices(script), "x.jpg", &good.desc, 1, nullptr), 0);
    EXPECT_EQ(SaveFile(ScriptedServices(script), nullptr, &good.desc, 1, nullptr), 0);
    EXPECT_EQ(script.objectsCreated, 0);
}

// Mode 0x301 works because its low byte is 1. When the encoder answers 7, SaveFile reduces it to 1
// but SaveWithResolutions returns the 7; callers of the latter must test for non-zero.
TEST(SaveResult, ModeLowByteAndTheCodecsAnswer) {
    TestRaster raster(2, 2);
    SaveRequest request = Request();
    struct Case { int32_t mode; int encoder; int32_t saveFile; int32_t withResolutions; } const cases[] = {
        {1, 1, 1, 1}, {0x301, 1, 1, 1}, {1, 7, 1, 7}, {1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.encoder);
        CodecScript script;
        script.encodeImage = c.encoder;
        EXPECT_EQ(SaveFile(ScriptedServices(script), "x.tif", &raster.desc, c.mode, &request), c.saveFile);
        EXPECT_EQ(SaveWithResolutions(ScriptedServices(script), "x.tif", raster.desc, 300, 300), c.withResolutions);
        EXPECT_EQ(script.objectsAlive, 0);
    }
    // A factory that yields no codec must end in a 0 result and not in a call through the null
    // pointer.
    Services noCodec{[] { return std::unique_ptr<CodecImage>(); }};
    EXPECT_EQ(SaveFile(noCodec, "x.tif", &raster.desc, 1, &request), 0);
}

class DicomSave : public testing::Test {
protected:
    // Members are built in declaration order, so the search path is set before dicom_ is made and
    // is restored after dicom_ is gone. Keep this order.
    testsupport::ScopedSearchPath search_{testsupport::DoublesDir()};
    testsupport::DoubleModule dicom_{siblings::dicom::kFile};
    TestRaster raster_{7, 5};
};

// The upper-case extension still selects the DICOM component, no codec object is created and no
// request is needed. The observed values are width, height and stride, in that order.
TEST_F(DicomSave, HandsPathAndRasterToSaveDicomAndReleasesIt) {
    CodecScript script;
    EXPECT_EQ(SaveFile(ScriptedServices(script), "/data/scan.DCM", &raster_.desc, 1, nullptr), 1);
    EXPECT_EQ(script.objectsCreated, 0);
    const auto calls = dicom_.CallsOf(siblings::dicom::kSaveDicom);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].path, "/data/scan.DCM");
    EXPECT_EQ(calls[0].observed[0], 7);
    EXPECT_EQ(calls[0].observed[1], 5);
    EXPECT_EQ(calls[0].observed[2], raster_.desc.stride);
    EXPECT_EQ(dicom_.control().liveObjects, 0);
}

// 0x100 has a low byte of 0 and so is a failure although the whole value is not 0. 0x1FF succeeds:
// SaveFile gives 1, SaveWithResolutions gives the byte itself, 0xFF.
TEST_F(DicomSave, OnlyTheLowByteOfTheAnswerCounts) {
    struct Case { int32_t answer; int32_t saveFile; int32_t withResolutions; } const cases[] = {
        {1, 1, 1}, {0x100, 0, 0}, {0x1FF, 1, 0xFF}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        dicom_.SetResult(siblings::dicom::kSaveDicom, c.answer);
        CodecScript script;
        EXPECT_EQ(SaveFile(ScriptedServices(script), "a.dcm", &raster_.desc, 1, nullptr), c.saveFile);
        EXPECT_EQ(SaveWithResolutions(ScriptedServices(script), "a.dcm", raster_.desc, 1, 1), c.withResolutions);
    }
}

TEST_F(DicomSave, RefusesAPathLongerThanTheComponentTakes) {
    CodecScript script;
    // 255 characters and ".dcm" make 259, or 260 with the terminator; one more is refused before
    // the component is called, hence the single call at the end.
    const std::string longest = std::string(255, 'd') + ".dcm";
    EXPECT_EQ(SaveFile(ScriptedServices(script), longest.c_str(), &raster_.desc, 1, nullptr), 1);
    const std::string tooLong = std::string(256, 'd') + ".dcm";
    EXPECT_EQ(SaveFile(ScriptedServices(script), tooLong.c_str(), &raster_.desc, 1, nullptr), 0);
    EXPECT_EQ(dicom_.CallsOf(siblings::dicom::kSaveDicom).size(), 1u);
}

TEST(DicomSaveMissing, TellsTheUserWhenTheComponentCannotBeHad) {
    for (const auto& folder : {testsupport::EmptyDir(), testsupport::NoExportDir()}) {
        SCOPED_TRACE(folder.string());
        testsupport::ScopedSearchPath search(folder);
        // A new capture for each folder, so each must produce exactly one message.
        testsupport::MessageCapture messages;
        TestRaster raster(2, 2);
        CodecScript script;
        EXPECT_EQ(SaveFile(ScriptedServices(script), "a.dcm", &raster.desc, 1, nullptr), 0);
        EXPECT_EQ(messages.messages(), std::vector<std::string>{"Create DICOM dll failure."});
    }
}

}  // namespace
