/*
 * Checks what a document reports after a header read through a scripted codec, and how its EXIF
 * read shares codec objects with the header read and the load. Readable headers must give size,
 * depth and stride without pixels, while unreadable or implausible ones still succeed and give the
 * size of the FAIL picture. Each test sets the script, and where needed the services, before the
 * first ReadInfo or Load, since the document copies the services when it is made.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "codec_fixture.h"

namespace {

using codectest::CodecDocument;
using codectest::Header;

// The bit count and planes are what the codec reports; the expected values are what the document
// makes of them for the given extension and depth mode.
struct InfoCase {
    const char* name;
    const char* path;
    int32_t depthMode;
    int32_t width, height;
    uint16_t bitCount, planes;
    int16_t expectedBits, expectedPlanes;
    int32_t expectedStride;
};

class CodecHeaderRead : public testing::TestWithParam<InfoCase> {};

TEST_P(CodecHeaderRead, DescribesTheHeaderWithoutPixels) {
    const InfoCase& c = GetParam();
    CodecDocument d;
    d.script.info = Header(c.width, c.height, c.bitCount);
    d.script.info.bmiHeader.biPlanes = c.planes;
    ASSERT_EQ(d.ReadInfo(c.path, c.depthMode), 1);
    const auto& desc = d.document().desc();
    EXPECT_EQ(desc.reserved, 0);
    EXPECT_EQ(desc.width, c.width);
    // The sign of a DIB height only tells the row order, so a header of -20 rows must be described
    // as 20.
    EXPECT_EQ(desc.height, c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(desc.stride, c.expectedStride);
    EXPECT_EQ(desc.bitsPerPixel, c.expectedBits);
    EXPECT_EQ(desc.planes, c.expectedPlanes);
    EXPECT_EQ(desc.bits, nullptr);
    EXPECT_EQ(d.script.lastPath, d.PathOf(c.path));
    EXPECT_EQ(d.script.objectsAlive, 1) << "kept for the load";
    EXPECT_TRUE(d.messages.messages().empty());
}

// Document rows round up to an even number of bytes, not to the 4 of a DIB: 5 pixels at 24 bits
// take 15 and become 16, while 214 pixels stay at 642. Depths below 8 bits count one byte per
// pixel, so 9 one-bit pixels give 10. Depth mode 1 keeps the codec's depth for gif and tif, but
// bmp is still described as 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CodecHeaderRead,
    testing::Values(InfoCase{"gif_own_depth", "a.gif", 1, 5, 3, 8, 1, 8, 1, 6},
                    InfoCase{"gif_own_depth_even_width", "a.gif", 1, 6, 3, 8, 1, 8, 1, 6},
                    InfoCase{"gif_24", "a.gif", 0, 5, 3, 8, 1, 24, 1, 16},
                    InfoCase{"bmp_always_24", "a.bmp", 1, 5, 3, 8, 1, 24, 1, 16},
                    InfoCase{"tif_own_planes", "a.tif", 1, 7, 2, 32, 2, 32, 2, 28},
                    InfoCase{"tif_one_bit", "a.tif", 1, 9, 2, 1, 1, 1, 1, 10},
                    InfoCase{"jpg_negative_height", "a.jpg", 0, 165, -20, 24, 1, 24, 1, 496},
                    InfoCase{"jpg_wide", "a.jpg", 0, 214, 1, 8, 1, 24, 1, 642}),
    codectest::CaseName());

TEST(CodecHeaderReadUnreadable, OpensWithTheFailPictureSize) {
    struct Case {
        const char* name;
        int decodeImageHeader, getBitmapInfo;
    };
    // The two codec calls fail one at a time, with a plausible 640 x 480 header in place, so the
    // FAIL size can come only from the failed call.
    for (const Case& c : {Case{"header decode fails", 0, 1}, Case{"no bitmap info", 1, 0}}) {
        CodecDocument d;
        d.script.info = Header(640, 480, 24);
        d.script.decodeImageHeader = c.decodeImageHeader;
        d.script.getBitmapInfo = c.getBitmapInfo;
        EXPECT_EQ(d.ReadInfo("a.jpg", 1), 1) << c.name;
        codectest::ExpectFailPictureSize(d.document().desc(), false);
        EXPECT_TRUE(d.messages.messages().empty()) << c.name;
    }
}

// A header that could describe no raster opens like an unreadable one, before
// any size is derived from it.
TEST(CodecHeaderReadUnreadable, ImplausibleHeadersOpenWithTheFailPictureSize) {
    struct Case {
        int32_t width, height;
        uint16_t bitCount;
        int32_t depthMode;
    };
    // The sizes are chosen for their arithmetic: INT_MIN has no positive counterpart in 32 bits,
    // 100000 x 100000 at 24 bits needs 30,000,000,000 bytes, and 600000000 pixels at 32 bits make
    // a single row of 2,400,000,000 bytes, above INT_MAX.
    for (const Case& c : {Case{0, 10, 24, 0}, Case{-5, 10, 24, 0}, Case{10, 0, 24, 0}, Case{10, INT_MIN, 24, 0},
                          Case{100000, 100000, 24, 0}, Case{INT_MAX, 1, 24, 0}, Case{10, 10, 0, 0},
                          Case{10, 10, 64, 1}, Case{600000000, 1, 32, 1}}) {
        CodecDocument d;
        d.script.info = Header(c.width, c.height, c.bitCount);
        EXPECT_EQ(d.ReadInfo("a.tif", c.depthMode), 1);
        codectest::ExpectFailPictureSize(d.document().desc(), false);
    }
}

TEST(CodecHeaderReadUnreadable, NoCodecObjectOpensWithTheFailPictureSize) {
    CodecDocument d;
    // Replaced before the first ReadInfo, because the document made there takes its copy of the
    // services at that moment.
    d.services.createCodec = [] { return std::unique_ptr<CodecImage>(); };
    EXPECT_EQ(d.ReadInfo("a.gif", 0), 1);
    codectest::ExpectFailPictureSize(d.document().desc(), false);
}

TEST(CodecHeaderReadUnreadable, MissingHeaderBufferIsTold) {
    CodecDocument d;
    d.script.info = Header(10, 10, 24);
    // Zero lets no allocation pass first, so the failure hits the header buffer, the first one the
    // read asks for.
    platform::FailPageAllocation(0);
    EXPECT_EQ(d.ReadInfo("a.jpg", 0), 0);
    EXPECT_EQ(d.messages.messages(), std::vector<std::string>{"This Image Info memory can't get!"});
    EXPECT_FALSE(d.Called("DecodeImageHeader"));
}

// The document keeps its own copy of the services it was made with, so one made
// from a temporary still reaches the codec.
TEST(CodecHeaderReadServices, ADocumentMadeFromTemporaryServicesReachesItsCodec) {
    // The script and the folder are declared before the document and so are destroyed after it,
    // while the document may still hold a codec object that follows the script.
    testsupport::CodecScript script;
    script.info = Header(6, 4, 24);
    testsupport::TempDir dir;
    const std::string path = (dir / "a.jpg").string();
    testsupport::WriteFile(path, {});
    imageio3::ImageDocument document(testsupport::ScriptedServices(script));
    ASSERT_EQ(document.Attach(path.c_str()), 1);
    ASSERT_EQ(document.ReadInfo(0, 0), 1);
    EXPECT_EQ(script.objectsCreated, 1);
    EXPECT_EQ(script.lastPath, path);
}

// Between the header read and the load the EXIF read uses the object the header
// read kept; after the load, one of its own that goes with the read.
TEST(CodecExifRead, TheDocumentReadsTheRecordOfItsOwnFile) {
    CodecDocument d;
    d.script.info = Header(6, 4, 24);
    d.script.decodeExif = 1;
    std::strcpy(d.script.exif.make, "Canon");
    ASSERT_EQ(d.ReadInfo("a.jpg", 0), 1);
    ASSERT_TRUE(d.document().ReadExif());
    const imageio3::ExifBlock& exif = d.document().exif();
    EXPECT_EQ(exif.recordSize, imageio3::kExifRecordSize);
    EXPECT_EQ(exif.exifResult, 1);
    EXPECT_STREQ(exif.info.make, "Canon");
    EXPECT_EQ(d.script.lastPath, d.PathOf("a.jpg"));
    // The count stays at one because the EXIF read borrowed the kept object instead of creating
    // another.
    EXPECT_EQ(d.script.objectsCreated, 1);
    EXPECT_EQ(d.script.objectsAlive, 1) << "still kept for the load";

    ASSERT_EQ(d.Load("a.jpg"), 1);
    ASSERT_TRUE(d.document().ReadExif());
    // The load used up the kept object, so this EXIF read had to create the second one, and none
    // is left alive after it.
    EXPECT_EQ(d.script.objectsCreated, 2);
    EXPECT_EQ(d.script.objectsAlive, 0);
}

TEST(CodecExifRead, WithoutACodecObjectTheBlockStaysAsItWas) {
    CodecDocument d;
    bool codecs = true;
    // The flag is captured by reference, so clearing it later also reaches the copy of this
    // function inside the document.
    d.services.createCodec = [&]() -> std::unique_ptr<CodecImage> {
        if (!codecs) return nullptr;
        return std::make_unique<testsupport::ScriptedCodec>(d.script);
    };
    d.script.info = Header(6, 4, 24);
    d.script.decodeExif = 1;
    // A load leaves no kept object behind, so both EXIF reads below have to ask createCodec for
    // one.
    ASSERT_EQ(d.Load("a.jpg"), 1);
    ASSERT_TRUE(d.document().ReadExif());
    codecs = false;
    EXPECT_FALSE(d.document().ReadExif());
    // These values come from the first, successful read; the refused one must not clear or half
    // fill the block.
    EXPECT_EQ(d.document().exif().recordSize, imageio3::kExifRecordSize);
    EXPECT_EQ(d.document().exif().exifResult, 1);
}

}  // namespace
