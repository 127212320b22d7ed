/*
 * Reads EXIF records and embedded thumbnails from JPEG files, both from corpus pictures and from
 * files whose EXIF block is built here byte by byte. ReadRecord serves the tests of the record,
 * while WithExif puts a block described by ThumbnailBlock, with a thumbnail behind it, into a
 * carrier picture. The built files go to a temporary directory and through DecodeThumbnail, which
 * leaves the thumbnail in the codec where a picture would be. Tests with bad claims also decode
 * the carrier or its header, as a bad thumbnail must not cost the picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codec_output.h"
#include "codec_test_util.h"
#include "compare_rules.h"
#include "png_io.h"
#include "test_support.h"

namespace codectest {
namespace {

using testsupport::CorpusDir;
using testsupport::DecodeBytes;
using testsupport::DecodeFile;
using testsupport::ReadFile;

// The record is filled with 0xAB before the call, so a field that DecodeExif leaves unwritten
// shows up as garbage instead of passing for zero. The checks for absent tags and reserved bytes
// rely on this. A failed read gives nullopt, and the record is then dropped.
std::optional<JPGEXIFINFO> ReadRecord(const std::filesystem::path& path) {
    auto codec = CreateCodecImage();
    JPGEXIFINFO info;
    std::memset(&info, 0xAB, sizeof(info));
    if (!codec->DecodeExif(path.string().c_str(), &info)) return std::nullopt;
    return info;
}

TEST(JpegExif, FillsTheRecordFromACameraFile) {
    const auto info = ReadRecord(CorpusDir() / "jpeg/exif-samples/Canon_40D.jpg");
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->make, "Canon");
    EXPECT_STREQ(info->model, "Canon EOS 40D");
    EXPECT_STREQ(info->software, "GIMP 2.4.5");
    EXPECT_STREQ(info->dateTime, "2008:05:30 15:56:01");  // the original, not the last change
    EXPECT_EQ(info->orientation, 1);
    EXPECT_EQ(info->exposureTimeNum, 1u);
    EXPECT_EQ(info->exposureTimeDen, 160u);
    // Fractions are delivered as numerator and denominator, so an aperture of f/7.1 reads 71 over
    // 10.
    EXPECT_EQ(info->fNumberNum, 71u);
    EXPECT_EQ(info->fNumberDen, 10u);
    EXPECT_EQ(info->isoSpeed, 100);
    EXPECT_EQ(info->focalLengthNum, 135u);
    EXPECT_EQ(info->focalLengthDen, 1u);
    EXPECT_EQ(info->flash, 9);
    EXPECT_EQ(info->whiteBalance, 0);
    EXPECT_EQ(info->meteringMode, 5);
    EXPECT_EQ(info->exposureProgram, 1);
    EXPECT_EQ(info->exposureBiasNum, 0);
    EXPECT_EQ(info->exposureBiasDen, 1);
    EXPECT_EQ(info->pixelWidth, 100u);
    EXPECT_EQ(info->pixelHeight, 68u);
    EXPECT_EQ(info->xResolutionNum, 72u);
    EXPECT_EQ(info->xResolutionDen, 1u);
    EXPECT_EQ(info->yResolutionNum, 72u);
    EXPECT_EQ(info->resolutionUnit, 2);
    EXPECT_EQ(info->makerValuesPresent, 0) << "a camera's own MakerNote is not ours";
    // The reserved bytes held 0xAB before the call, so zeros here mean that DecodeExif cleared
    // them itself.
    const uint8_t zeros[sizeof(info->reserved)] = {};
    EXPECT_EQ(std::memcmp(info->reserved, zeros, sizeof(zeros)), 0);
}

TEST(JpegExif, AbsentTagsReadZero) {
    const auto info = ReadRecord(CorpusDir() / "jpeg/pillow/flower.jpg");
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->software, "");
    EXPECT_EQ(info->isoSpeed, 0);
    EXPECT_EQ(info->exposureProgram, 0);
    // The fraction comes as the file stores it, not reduced: 682/32 could be written 341/16.
    EXPECT_EQ(info->focalLengthNum, 682u);
    EXPECT_EQ(info->focalLengthDen, 32u);
    EXPECT_EQ(info->exposureBiasDen, 3);
}

// The first file is a JPEG without EXIF, the second is not a JPEG; both must report failure rather
// than an empty record.
TEST(JpegExif, FilesWithoutExifReportNone) {
    for (const char* name : {"jpeg/pillow/hopper.jpg", "tiff/image-rs/testsuite/mandrill.tiff"}) {
        EXPECT_FALSE(ReadRecord(CorpusDir() / name)) << name;
    }
    auto codec = CreateCodecImage();
    // This file's record reads well in the test above, so the failure here comes from the null
    // record alone.
    EXPECT_FALSE(codec->DecodeExif((CorpusDir() / "jpeg/pillow/flower.jpg").string().c_str(), nullptr));
    JPGEXIFINFO info{};
    EXPECT_FALSE(codec->DecodeExif("/nonexistent/picture.jpg", &info));
}

// After DecodeThumbnail the ordinary fetch calls deliver the thumbnail's rows, so Collect works on
// it as on any decoded picture.
TEST(JpegThumbnail, DecodesTheExifThumbnailInPlaceOfThePicture) {
    const auto path = CorpusDir() / "jpeg/pillow/flower.jpg";
    auto codec = CreateCodecImage();
    ASSERT_TRUE(codec->DecodeThumbnail(path.string().c_str()));
    const auto thumbnail = testsupport::Collect(*codec);
    ASSERT_TRUE(thumbnail);
    const auto reference = testsupport::ReadPng(CorpusDir() / "jpeg/pillow/flower_thumbnail.png");
    ASSERT_TRUE(reference);
    EXPECT_EQ(testsupport::CompareByRule(*thumbnail, *reference, "jpeg"), "");

    // The record points at the same bytes.
    const auto info = ReadRecord(path);
    ASSERT_TRUE(info);
    const auto bytes = ReadFile(path);
    // The length must cover the two marker bytes read below. The sum in the next check is widened
    // to size_t so that a large offset and length are not added in 32 bits.
    ASSERT_GT(info->thumbnailLength, 4u);
    ASSERT_LE(size_t{info->thumbnailOffset} + info->thumbnailLength, bytes.size());
    EXPECT_EQ(bytes[info->thumbnailOffset], 0xFF);
    EXPECT_EQ(bytes[info->thumbnailOffset + 1], 0xD8);
    // The record's offset counts from the start of the file, not of the EXIF block, so the bytes
    // can be cut straight out of it. Decoded by themselves they must give exactly the rows that
    // DecodeThumbnail gave.
    const auto fromRecord = DecodeBytes({bytes.begin() + info->thumbnailOffset,
                                         bytes.begin() + info->thumbnailOffset + info->thumbnailLength});
    ASSERT_TRUE(fromRecord);
    EXPECT_EQ(fromRecord->bits, thumbnail->bits);
}

TEST(JpegThumbnail, NoneWithoutExifThumbnail) {
    // No EXIF at all; EXIF without IFD1; not a JPEG.
    for (const char* name : {"jpeg/pillow/hopper.jpg", "jpeg/pillow/hopper_orientation_2.jpg",
                             "tiff/image-rs/testsuite/mandrill.tiff"}) {
        auto codec = CreateCodecImage();
        EXPECT_FALSE(codec->DecodeThumbnail((CorpusDir() / name).string().c_str())) << name;
        // A failed call leaves no rows behind; in particular the full picture is not delivered in
        // the thumbnail's place.
        EXPECT_EQ(codec->GetImgBitsBufSize(), 0u);
    }
}

// An EXIF block, little-endian, whose IFD1 points at a thumbnail; the fields
// are what a damaged file might claim.
struct ThumbnailBlock {
    // The defaults describe a sound block, with offsets counted from its TIFF header. IFD0 takes 2
    // + 4 bytes from 8 to 14, and zeros fill the gap up to 26. IFD1 takes 2 bytes for its count, 2
    // * 12 for its entries and 4 for the next link, 30 in all, so the thumbnail starts at 56.
    uint32_t ifd1 = 26;       // IFD0 at 8 is empty and links here
    uint16_t entries = 2;     // entries IFD1 claims
    uint32_t offset = 56;     // JPEGInterchangeFormat
    // Signed and wider than the 32-bit field it fills, so that -1 can mean "use the real size"
    // without taking away a length a file could claim; 0 stays a claim of its own.
    int64_t length = -1;      // JPEGInterchangeFormatLength; -1: the thumbnail's size
};

// Low byte first, to match the "II" byte order mark that WithExif writes.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// `carrier` with an APP1 EXIF segment holding `block` and `thumbnail` after its SOI.
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& carrier, const ThumbnailBlock& block,
                              const std::vector<uint8_t>& thumbnail) {
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
    Put32(tiff, 8);
    Put16(tiff, 0);            // IFD0: no entries
    Put32(tiff, block.ifd1);   // next IFD
    // IFD1 is really written at 26 whatever block.ifd1 says. The block's fields change only the
    // claims, never the layout, so each bad case differs from the sound one in a single respect.
    tiff.resize(26, 0);
    Put16(tiff, block.entries);
    // Two entries are written even when block.entries claims another number. Each takes 12 bytes:
    // tag, type, count and the value itself, which fits in the entry because it is a single LONG.
    for (const auto& [tag, value] : {std::pair<uint16_t, uint32_t>{0x0201, block.offset},
                                     {0x0202, block.length < 0 ? static_cast<uint32_t>(thumbnail.size())
                                                               : static_cast<uint32_t>(block.length)}}) {
        Put16(tiff, tag);
        Put16(tiff, 4);  // LONG
        Put32(tiff, 1);
        Put32(tiff, value);
    }
    Put32(tiff, 0);
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());

    std::vector<uint8_t> file(carrier.begin(), carrier.begin() + 2);
    // The segment length counts its own 2 bytes, the 6 of the "Exif" signature and the TIFF block,
    // but not the marker. It has 16 bits, so a thumbnail passed in may be at most 65535 - 8 - 56 =
    // 65471 bytes long.
    const size_t length = 2 + 6 + tiff.size();
    file.insert(file.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    file.insert(file.end(), {'E', 'x', 'i', 'f', 0, 0});
    file.insert(file.end(), tiff.begin(), tiff.end());
    file.insert(file.end(), carrier.begin() + 2, carrier.end());
    return file;
}

TEST(JpegThumbnail, EveryOffsetIsCheckedAgainstTheBlock) {
    const auto carrier = ReadFile(CorpusDir() / "jpeg/libjpeg-turbo/testorig.jpg");
    const auto thumbnail = ReadFile(CorpusDir() / "jpeg/wuffs/hippopotamus.jpeg");
    // The block ends at 56 plus the thumbnail's size, and a length one byte greater must fail.
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would look like an end inside the block.
    // Offset 8 lies inside it but points at IFD0, not at a JPEG. In the last case IFD1 starts two
    // bytes before the end, which leaves room for its count and for no entry.
    const struct {
        const char* name;
        ThumbnailBlock block;
        bool decodes;
    } cases[] = {
        {"sound", {}, true},
        {"thumbnail starts past the block", {26, 2, 56 + 100000, -1}, false},
        {"thumbnail ends past the block", {26, 2, 56, static_cast<int64_t>(thumbnail.size()) + 1}, false},
        {"offset and length wrap around", {26, 2, 0xFFFFFFF0u, 0x20}, false},
        {"zero length", {26, 2, 56, 0}, false},
        {"thumbnail bytes are not a JPEG", {26, 2, 8, -1}, false},
        {"IFD1 outside the block", {0x7FFFFFF0u, 2, 56, -1}, false},
        {"IFD1 entries run past the block", {static_cast<uint32_t>(56 + thumbnail.size() - 2), 2, 56, -1}, false},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "thumbnail.jpg";
        testsupport::WriteFile(path, WithExif(carrier, c.block, thumbnail));
        auto codec = CreateCodecImage();
        EXPECT_EQ(codec->DecodeThumbnail(path.string().c_str()) != 0, c.decodes) << c.name;
        if (c.decodes) {
            BITMAPINFO info{};
            codec->GetBITMAPINFO(&info);
            // 36 by 28 is the thumbnail's size; the carrier's would show that the wrong picture
            // had been decoded.
            EXPECT_EQ(info.bmiHeader.biWidth, 36) << c.name;
            EXPECT_EQ(info.bmiHeader.biHeight, 28) << c.name;
        }
        // The picture itself is untouched by whatever the block claims.
        EXPECT_TRUE(DecodeFile(path)) << c.name;
    }
}

// A thumbnail stands in for the picture only when it is no larger than it and
// its own data holds what its header claims.
TEST(JpegThumbnail, NoneWhenItClaimsMoreThanThePictureOrItsData) {
    Dib carrierDib = MakePattern(1024, 768);
    // A flat picture codes into few bytes. That matters because the carrier also serves as a
    // thumbnail below and must then fit into one APP1 segment.
    std::fill(carrierDib.bits.begin(), carrierDib.bits.end(), uint8_t{200});
    const auto carrier = EncodeJpegInMemory(carrierDib);
    Dib smallDib = MakePattern(64, 48);
    const auto small = EncodeJpegInMemory(smallDib);
    Dib mediumDib = MakePattern(320, 240);  // data enough for the sizes claimed below
    const auto medium = EncodeJpegInMemory(mediumDib);
    // Sizes are compared long side with long side and short with short, so a turned 768 by 1024
    // still fits a 1024 by 768 picture. 1025 exceeds the long side either way round, and 769 by
    // 769 passes on the long side but exceeds the short one by a pixel. The last case is within
    // the size limit, but claims 128 * 96 = 12288 luma blocks with the data of a picture that has
    // 8 * 6 = 48.
    const struct {
        const char* name;
        std::vector<uint8_t> thumbnail;
        bool serves;
    } cases[] = {
        {"smaller than the picture", small, true},
        {"as large as the picture", carrier, true},
        {"the picture turned", ClaimingSize(carrier, 768, 1024), true},
        {"longer than the picture", ClaimingSize(medium, 1025, 48), false},
        {"longer than the picture, turned", ClaimingSize(medium, 48, 1025), false},
        {"its short side longer than the picture's", ClaimingSize(medium, 769, 769), false},
        {"the picture's size in the data of a smaller one", ClaimingSize(small, 1024, 768), false},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        ASSERT_FALSE(c.thumbnail.empty()) << c.name;
        const auto path = dir / "picture.jpg";
        // The default block makes sound claims about offset and length, so only the thumbnail's
        // own size and data decide the outcome.
        testsupport::WriteFile(path, WithExif(carrier, {}, c.thumbnail));
        auto codec = CreateCodecImage();
        EXPECT_EQ(codec->DecodeThumbnail(path.string().c_str()) != 0, c.serves) << c.name;
        // Whether or not the thumbnail serves, the header read must describe the carrier, 1024
        // pixels wide, and not the thumbnail.
        const auto header = testsupport::DecodeHeader(path);
        ASSERT_TRUE(header) << c.name;
        EXPECT_EQ(header->biWidth, 1024) << c.name;
    }
}

}  // namespace
}  // namespace codectest
