// Saves through the real codec, read back by the libraries themselves, and the
// guarantee that a failed save leaves an existing file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "component/image_io.h"
#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "file_readers.h"
#include "real_codec_save.h"
#include "memory_slots.h"
#include "resolution_cases.h"
#include "save_case.h"
#include "test_raster.h"
#include "test_support.h"
#include "interchange/memory_coding.h"
#include "interchange/save_file.h"

namespace {

using namespace imageio3;
using writingtest::Gradient;
using writingtest::RealCodecSave;
using writingtest::Request;
using writingtest::TestRaster;
namespace fs = std::filesystem;

// The file decoded by the codec, as top-down 24-bit rows of width x 3 bytes.
std::optional<std::vector<uint8_t>> Reopen(const fs::path& path, int32_t width, int32_t height) {
    // A failed step, or a picture of another size or depth, gives nullopt, so callers check for a
    // value before they compare pixels. The height is compared without its sign, which tells only
    // the row order.
    auto codec = CreateCodecImage(0);
    BITMAPINFO info{};
    if (!codec || !codec->DecodeImage(path.string().c_str()) || !codec->GetBITMAPINFO(&info)) return std::nullopt;
    const auto& h = info.bmiHeader;
    if (h.biWidth != width || std::abs(h.biHeight) != height || h.biBitCount != 24) return std::nullopt;
    std::vector<uint8_t> dib(codec->GetImgBitsBufSize());
    // DIB rows are padded to a multiple of 4 bytes: a width of 37 takes 111 bytes, stored as 112.
    // The size check below keeps the row loop inside the buffer.
    const size_t dibStride = static_cast<size_t>((width * 3 + 3) & ~3);
    if (dib.size() < dibStride * static_cast<size_t>(height)) return std::nullopt;
    // Must come before the pixels are fetched: the loop below relies on the bottom row lying first
    // in the buffer and walks it backwards to give top-down rows.
    codec->SetTopDownBottomUp(1);
    if (!codec->GetImgBitsBuffer(dib.data())) return std::nullopt;
    std::vector<uint8_t> rows;
    for (int32_t row = height - 1; row >= 0; --row) {
        const auto* start = dib.data() + static_cast<size_t>(row) * dibStride;
        rows.insert(rows.end(), start, start + width * 3);
    }
    return rows;
}

// Gives the raster in the layout Reopen returns, without row padding, so the two can be compared
// directly even when their strides differ.
std::vector<uint8_t> PixelBytes(const TestRaster& raster) {
    std::vector<uint8_t> rows;
    for (int32_t row = 0; row < raster.desc.height; ++row) {
        const auto* start = raster.desc.bits + static_cast<ptrdiff_t>(row) * raster.desc.stride;
        rows.insert(rows.end(), start, start + raster.desc.width * 3);
    }
    return rows;
}

// Compares a's bytes with b's, so a must not be empty and b must be at least as long. A difference
// of 1 in each byte gives a mean square of 1 and about 48.1 dB. Equal input gives INFINITY, so a
// required minimum of INFINITY demands identical bytes.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squared = 0;
    for (size_t i = 0; i < a.size(); ++i) squared += (a[i] - b[i]) * (a[i] - b[i]);
    const double mse = squared / static_cast<double>(a.size());
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Reader {
    const char* extension;
    std::optional<writingtest::Resolution> (*read)(const std::string&);
    double tolerance;  // pixels per metre the stored form may lose
};

const Reader kReaders[] = {
    {"bmp", writingtest::BmpResolution, 0},
    {"tif", writingtest::TiffResolution, 0.5 / 0.0254},  // whole dots per inch
    {"tiff", writingtest::TiffResolution, 0.5 / 0.0254},
    {"jpg", writingtest::JfifResolution, 0.5 / 0.0254},  // whole dots per inch
};

class ResolutionReadBack : public RealCodecSave, public testing::WithParamInterface<Reader> {};

// Runs once for each reader, with the same cases the scripted codec tests check in the DIB header.
// If those pass and this fails, the loss lies in the encoder or the reader.
TEST_P(ResolutionReadBack, EveryCaseReachesTheFile) {
    const Reader& reader = GetParam();
    for (size_t i = 0; i < writingtest::kResolutionCases.size(); ++i) {
        const auto& c = writingtest::kResolutionCases[i];
        SCOPED_TRACE(c.name);
        const auto path = (dir_ / ("case" + std::to_string(i) + "." + reader.extension)).string();
        ASSERT_EQ(writingtest::SaveCase(services_, c, path), 1);
        const auto stored = reader.read(path);
        ASSERT_TRUE(stored.has_value()) << path;
        const std::pair<std::optional<double>, int32_t> axes[] = {{stored->x, c.xPelsPerMetre},
                                                                  {stored->y, c.yPelsPerMetre}};
        for (const auto& [value, expected] : axes) {
            if (expected == 0 && !value) continue;  // no resolution stored is how a file says 0
            // Stops a missing value for a non-zero resolution before it is dereferenced.
            ASSERT_TRUE(value.has_value());
            EXPECT_NEAR(*value, expected, reader.tolerance);
        }
    }
}

// The extension becomes part of the test name, so extensions in kReaders must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, ResolutionReadBack, testing::ValuesIn(kReaders),
                         [](const auto& test) { return std::string(test.param.extension); });

// Both sides are stripped of padding first, so the comparison covers the pixels and not what fills
// the rows.
TEST_F(RealCodecSave, LosslessFormatsReopenWithIdenticalPixels) {
    for (const char* extension : {"bmp", "tif", "tiff"}) {
        SCOPED_TRACE(extension);
        TestRaster raster(37, 23, 0, 5);  // odd width: padding on both layouts
        SaveRequest request = Request();
        const auto path = dir_ / (std::string("round.") + extension);
        ASSERT_EQ(SaveFile(services_, path.string().c_str(), &raster.desc, 1, &request), 1);
        const auto reopened = Reopen(path, 37, 23);
        ASSERT_TRUE(reopened.has_value());
        EXPECT_EQ(*reopened, PixelBytes(raster));
    }
}

TEST_F(RealCodecSave, JpegReopensCloseToTheOriginal) {
    const TestRaster raster = Gradient(96, 64);
    // With a peak of 255, 40 dB allows a mean squared error of about 6.5 and 34 dB about 26. The
    // limits belong to the smooth Gradient picture; a noisier one could miss them at the same
    // quality.
    struct Case { uint8_t quality; double minimumPsnr; } const cases[] = {{95, 40}, {75, 34}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        SaveRequest request = Request(c.quality);
        const auto path = dir_ / ("q" + std::to_string(c.quality) + ".jpg");
        ASSERT_EQ(SaveFile(services_, path.string().c_str(), &raster.desc, 1, &request), 1);
        const auto reopened = Reopen(path, 96, 64);
        ASSERT_TRUE(reopened.has_value());
        const double psnr = Psnr(*reopened, PixelBytes(raster));
        EXPECT_GE(psnr, c.minimumPsnr);
        std::printf("JPEG quality %d: PSNR %.2f dB\n", c.quality, psnr);
    }
}

TEST_F(RealCodecSave, QualityAndMakerValuesReachTheJpegFile) {
    const TestRaster raster = Gradient(32, 32);
    // The qualities differ because they also name the files and shift the maker values.
    struct Case { uint8_t quality; uint8_t makerFlag; } const cases[] = {{30, 1}, {95, 0}, {60, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        SaveRequest request = Request(c.quality);
        request.makerExifFlag = c.makerFlag;
        // For quality 30 the first value is 0x0102 + 30 = 0x0120. Its two bytes differ, so a
        // swapped byte order would show.
        for (uint16_t i = 0; i < 10; ++i) request.makerExifValues[i] = static_cast<uint16_t>(0x0102 * (i + 1) + c.quality);
        const auto path = (dir_ / ("maker" + std::to_string(c.quality) + ".jpg")).string();
        ASSERT_EQ(SaveFile(services_, path.c_str(), &raster.desc, 1, &request), 1);

        EXPECT_EQ(writingtest::JpegLuminanceTable(path), writingtest::StandardLuminanceTable(c.quality));
        const auto note = writingtest::ExifMakerNote(path);
        if (!c.makerFlag) {
            EXPECT_FALSE(note.has_value());
            continue;
        }
        // The note is a six-byte header and then the ten values, low byte first, 26 bytes in all:
        // 0x0120 is stored as 0x20, 0x01.
        std::vector<uint8_t> expected{'Q', 'U', 'K', 'A', 0, 0};
        for (uint16_t value : request.makerExifValues) {
            expected.push_back(static_cast<uint8_t>(value & 0xFF));
            expected.push_back(static_cast<uint8_t>(value >> 8));
        }
        EXPECT_EQ(note, expected);
    }
}

// Three saves fail for different reasons: a picture the encoder cannot store, an extension that is
// not saved and a folder that does not exist. The listing afterwards also shows that no partial
// file was left and that the missing folder was not created.
TEST_F(RealCodecSave, AFailedSaveLeavesTheExistingFileAsItWas) {
    const std::vector<uint8_t> old{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
    for (const char* name : {"keep.bmp", "keep.jpg", "keep.png"}) testsupport::WriteFile(dir_ / name, old);
    SaveRequest request = Request();

    TestRaster tooWide(70000, 1);  // beyond what a JPEG file can hold
    EXPECT_EQ(SaveFile(services_, (dir_ / "keep.jpg").string().c_str(), &tooWide.desc, 1, &request), 0);
    TestRaster picture(200, 200);
    EXPECT_EQ(SaveFile(services_, (dir_ / "keep.png").string().c_str(), &picture.desc, 1, &request), 0);
    EXPECT_EQ(SaveFile(services_, (dir_ / "missing" / "keep.bmp").string().c_str(), &picture.desc, 1, &request), 0);

    for (const char* name : {"keep.bmp", "keep.jpg", "keep.png"}) EXPECT_EQ(testsupport::ReadFile(dir_ / name), old) << name;
    EXPECT_EQ(Files(), (std::vector<std::string>{"keep.bmp", "keep.jpg", "keep.png"}));

    // A save that succeeds replaces the file whole and leaves nothing beside it.
    ASSERT_EQ(SaveFile(services_, (dir_ / "keep.bmp").string().c_str(), &picture.desc, 1, &request), 1);
    // 54 bytes are the file header of 14 and the info header of 40. A row of 200 pixels is 600
    // bytes, already a multiple of 4, so it has no padding.
    EXPECT_EQ(fs::file_size(dir_ / "keep.bmp"), 54u + 600u * 200u);
    EXPECT_EQ(Files(), (std::vector<std::string>{"keep.bmp", "keep.jpg", "keep.png"}));
}

TEST_F(RealCodecSave, InMemoryRoundTripsKeepThePictureUpright) {
    ImageIO io(nullptr, services_);
    // Types 1 and 4 must come back identical, type 3 only close. At width 42 a row is 126 bytes
    // where a DIB row would be 128, so a coder that assumed DIB padding would shear the picture.
    struct Case { uint32_t type; double minimumPsnr; int32_t width; } const cases[] = {
        {1, INFINITY, 40}, {4, INFINITY, 40}, {3, 40, 40},
        {1, INFINITY, 42}, {4, INFINITY, 42}, {3, 38, 42},  // stride 126: not a DIB stride
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " width " << c.width);
        const TestRaster raster = Gradient(c.width, 30);
        uint8_t* encoded = nullptr;
        int32_t length = 0;
        ASSERT_NE(writingtest::EncodeToMemory(&io, &encoded, &length, static_cast<int32_t>(c.type), &raster.desc, 95),
                  0);
        ASSERT_GT(length, 0);
        // Copied out, so the decode works on memory the test owns and not on the encoder's buffer.
        const std::vector<uint8_t> bytes(encoded, encoded + length);
        ImageDesc* decoded = nullptr;
        ASSERT_EQ(
            writingtest::DecodeFromMemory(&io, bytes.data(), static_cast<uint32_t>(bytes.size()), c.type, &decoded),
            1);
        ASSERT_EQ(decoded->width, c.width);
        ASSERT_EQ(decoded->height, 30);
        ASSERT_EQ(decoded->stride, raster.desc.stride);
        // The size and stride checks above must come first: they are what makes reading this many
        // bytes from the decoded rows valid.
        const std::vector<uint8_t> pixels(decoded->bits, decoded->bits + raster.bytes.size());
        // Gradient's second colour byte climbs from 0 in the top row to 246 in the bottom one, so
        // a picture turned upside down falls far below the minimum.
        EXPECT_GE(Psnr(pixels, raster.bytes), c.minimumPsnr);
    }
}

TEST_F(RealCodecSave, DicomSaveReopensThroughTheDicomComponent) {
    namespace dicom = siblings::dicom;
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    TestRaster raster(5, 3, 0, 40);
    const auto path = dir_ / "scan.dcm";
    ASSERT_EQ(SaveFile(services_, path.string().c_str(), &raster.desc, 1, nullptr), 1);

    const auto component = ComponentRef::Load(dicom::kFile);
    ASSERT_TRUE(component);
    // The component takes the path as a writable char pointer, so it gets a copy.
    std::string copy = path.string();
    // Success is in the low byte of the answer, so the upper bits are masked off.
    ASSERT_NE(component.Call<dicom::OpenDicomFn>(dicom::kOpenDicom, copy.data()) & 0xFF, 0u);
    BITMAPINFO info{};
    component.Call<dicom::GetDicomInfoFn>(dicom::kGetDicomInfo, &info);
    EXPECT_EQ(info.bmiHeader.biWidth, 5);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    uint32_t size = 0;
    component.Call<dicom::GetPixelDataSizeFn>(dicom::kGetPixelDataSize, &size);
    // Five pixels are 15 bytes, padded to 16 a row. The size has to be asked for first, since the
    // buffer for the pixels is made from it.
    ASSERT_EQ(size, 16u * 3);
    std::vector<uint8_t> rows(size);
    component.Call<dicom::GetPixelDataFn>(dicom::kGetPixelData, rows.data());
    // Row 0 is compared with the raster's row 0, so the component must return the top row first;
    // the sixteenth byte of each row is padding and is not compared.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t byte = 0; byte < 15; ++byte)
            EXPECT_EQ(rows[static_cast<size_t>(row * 16 + byte)], raster.at(row, byte)) << row << "/" << byte;
}

}  // namespace
