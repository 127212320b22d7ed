// imageio sheet: where the cells lie, each picture fitted inside its own cell
// above its name, and a picture that cannot be read.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "host_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bmp24;

using Bgr = std::array<uint8_t, 3>;

// A 24-bit bottom-up BMP of one colour.
void WriteSolidBmp(const fs::path& path, int32_t width, int32_t height, Bgr colour) {
    // BMP rows are padded to a multiple of four bytes, so the width in bytes is rounded up: 30
    // pixels take 90 bytes and a stride of 92, 50 pixels take 150 and a stride of 152.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t size = 54 + stride * static_cast<uint32_t>(height);
    std::vector<uint8_t> bytes(size, 0);
    // Copies the low n bytes of the value, which gives the little-endian fields a BMP wants only
    // on a little-endian host.
    const auto put = [&](size_t at, uint32_t value, size_t n) { std::memcpy(bytes.data() + at, &value, n); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    // Pixels start after the 14-byte file header and the 40-byte info header, 54 bytes in.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // The rows are all alike, so bottom-up storage needs no flipping here.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) std::memcpy(bytes.data() + 54 + y * stride + x * 3, colour.data(), 3);
    testsupport::WriteFile(path, bytes);
}

// Allows each channel to be off by up to 8, so slight changes from scaling still match. The bytes
// are promoted to int before subtracting, so the difference may be negative.
bool Near(const uint8_t* pixel, Bgr colour) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - colour[c]) > 8) return false;
    return true;
}

// Starts inside out so that the first matching pixel sets all four sides. If none matches, right -
// left + 1 stays far below zero and the size checks fail.
struct Box {
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
};

// Scans the whole sheet, not one cell, so a stray pixel of the colour anywhere widens the box and
// breaks the cell bounds tested later.
Box Where(const Bmp24& sheet, Bgr colour) {
    Box box;
    for (int32_t y = 0; y < sheet.height; ++y)
        for (int32_t x = 0; x < sheet.width; ++x)
            if (Near(sheet.Pixel(x, y), colour)) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
            }
    return box;
}

// Cells of 100 x 90 in 2 columns, 8 pixels apart; names (scale 1) take the lowest
// 12 pixels, so pictures are fitted into 100 x 78.
constexpr int32_t kCellWidth = 100;
constexpr int32_t kCellHeight = 90;
constexpr int32_t kGap = 8;
constexpr int32_t kArea = 78;

// Cells run row by row: cell 3 is column 1 of row 1, at left 8 + 108 = 116 and top 8 + 98 = 106.
int32_t CellLeft(int i) { return kGap + (i % 2) * (kCellWidth + kGap); }
int32_t CellTop(int i) { return kGap + (i / 2) * (kCellHeight + kGap); }

TEST(Sheet, EachPictureFitsInsideItsCellAboveItsName) {
    testsupport::TempDir in;
    testsupport::TempDir out;
    // The fitted size uses the smaller of the two scales, enlarging too: 40 x 30 gives min(2.5,
    // 2.6) and so 100 x 75, while 20 x 80 gives 0.975 and so 19.5 x 78, listed as 20.
    struct Picture {
        const char* name;
        int32_t width, height;
        Bgr colour;
        int32_t fittedWidth, fittedHeight;
    } const pictures[] = {
        {"a.bmp", 40, 30, {0, 0, 255}, 100, 75},  {"b.bmp", 30, 40, {0, 200, 0}, 59, 78},
        {"c.bmp", 50, 50, {255, 0, 0}, 78, 78},   {"d.bmp", 80, 20, {0, 220, 220}, 100, 25},
        {"e.bmp", 20, 80, {200, 0, 200}, 20, 78},
    };
    for (const auto& p : pictures) WriteSolidBmp(in / p.name, p.width, p.height, p.colour);
    // Starts like a BMP but ends after five bytes, well before its headers are complete.
    testsupport::WriteFile(in / "f.bmp", {'B', 'M', 1, 2, 3});

    const auto run = hosttest::RunHost({"sheet", in.path().string(), "-o", (out / "sheet.bmp").string(), "--cols", "2",
                                        "--cell", "100x90", "-j", "3"});
    // One unreadable picture makes the status 1 and is named on standard error, yet the sheet must
    // still be written.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find((in / "f.bmp").string() + ": "), std::string::npos) << run.err;
    const auto sheet = testsupport::ReadBmp24(out / "sheet.bmp");
    ASSERT_TRUE(sheet);
    // Six cells in two columns make three rows: 2 * 108 + 8 = 224 wide and 3 * 98 + 8 = 302 high.
    ASSERT_EQ(sheet->width, 2 * (kCellWidth + kGap) + kGap);
    ASSERT_EQ(sheet->height, 3 * (kCellHeight + kGap) + kGap);

    for (int i = 0; i < 5; ++i) {
        const auto& p = pictures[i];
        SCOPED_TRACE(p.name);
        const Box box = Where(*sheet, p.colour);
        // Inside the picture area of its own cell, centred, at its fitted size.
        EXPECT_GE(box.left, CellLeft(i));
        EXPECT_GE(box.top, CellTop(i));
        EXPECT_LT(box.right, CellLeft(i) + kCellWidth);
        EXPECT_LT(box.bottom, CellTop(i) + kArea);
        EXPECT_NEAR(box.right - box.left + 1, p.fittedWidth, 1);
        EXPECT_NEAR(box.bottom - box.top + 1, p.fittedHeight, 1);
        // Half the unused space lies on each side: b.bmp leaves 100 - 59 = 41, so it starts about
        // 20 pixels in. The tolerance of 1 absorbs rounding.
        EXPECT_NEAR(box.left - CellLeft(i), (kCellWidth - p.fittedWidth) / 2, 1);
        EXPECT_NEAR(box.top - CellTop(i), (kArea - p.fittedHeight) / 2, 1);
    }
    // Every cell's name is drawn black below its picture area; the unreadable
    // picture's cell is grey above its name.
    for (int i = 0; i < 6; ++i) {
        int dark = 0;
        for (int32_t y = CellTop(i) + kArea; y < CellTop(i) + kCellHeight; ++y)
            for (int32_t x = CellLeft(i); x < CellLeft(i) + kCellWidth; ++x) dark += Near(sheet->Pixel(x, y), {0, 0, 0});
        EXPECT_GT(dark, 20) << "cell " << i;
    }
    // Cell 5 starts at 116, 204, so this samples 166, 244, near the middle of its picture area.
    EXPECT_TRUE(Near(sheet->Pixel(CellLeft(5) + 50, CellTop(5) + 40), {0xE0, 0xE0, 0xE0}));
    // The gaps between the cells stay white.
    for (int32_t y = 0; y < sheet->height; ++y)
        for (const int32_t x : {0, kGap - 1, kGap + kCellWidth, 2 * kGap + kCellWidth - 1, sheet->width - 1})
            ASSERT_TRUE(Near(sheet->Pixel(x, y), {255, 255, 255})) << x << "," << y;
}

TEST(Sheet, UsageErrors) {
    testsupport::TempDir dir;
    const std::string sample = std::string(IMAGEIO3_SAMPLES_DIR) + "/harbour.jpg";
    const std::string out = (dir / "sheet.jpg").string();
    // No output, no input, no columns, and a cell whose 12 rows would all go to the name, leaving
    // no height for a picture.
    const std::vector<std::vector<std::string>> cases = {
        {"sheet", sample},
        {"sheet", "-o", out},
        {"sheet", sample, "-o", out, "--cols", "0"},
        {"sheet", sample, "-o", out, "--cell", "100x12"},
        {"sheet", sample, "-o", out, "--frame"},
    };
    for (const auto& args : cases) EXPECT_EQ(hosttest::RunHost(args).status, 2) << args.back();
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
