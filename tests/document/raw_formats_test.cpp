// qkf and tem files: where the rows start, chunked and single reads, short and
// long files, empty rasters, and headers that must be refused before anything
// is allocated.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/image_document.h"
#include "document/loaders.h"
#include "expect_desc.h"
#include "raw_file.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using rawfile::Layout;
using testsupport::ExpectDescriptor24;
using testsupport::TempDir;
using testsupport::WriteFile;

// Writes qkf and tem files byte by byte, loads them through an ImageDocument and compares the
// raster with the known row pattern. The path is attached first, because the loaders open the file
// the document names. The formats differ on short files: qkf fails and drops the raster, while tem
// succeeds and leaves the missing rows zero. A header that is refused changes nothing, so the
// tests also watch the page counters and the raster pointer.
enum class Format { Qkf, Tem };

// Attaches the document to `path` and loads it; 0 when either fails.
int32_t LoadWithPixels(ImageDocument& document, Format format, const std::string& path) {
    if (!document.Attach(path.c_str())) return 0;
    // The second argument of LoadTem asks for the pixels; with 0 only the header is described.
    return format == Format::Qkf ? LoadQkf(document) : LoadTem(document, 1);
}

// Expects the raster to hold the file's rows, and zero where the file ended early.
void ExpectRows(const ImageDesc& desc, const Layout& layout, size_t fileSize) {
    const size_t raster = static_cast<size_t>(rawfile::Stride(layout.width) * layout.height);
    // Zero width or height loads successfully but holds no memory, so there is nothing to compare.
    if (raster == 0) {
        EXPECT_EQ(desc.bits, nullptr);
        return;
    }
    ASSERT_NE(desc.bits, nullptr);
    // The number of raster bytes the file really holds. For the tem case one row short, 496 * 110
    // = 54560 less 496 leaves 54064, and the last 496 bytes must be zero. The comparison with
    // rowsAt keeps the unsigned subtraction from wrapping.
    const size_t available = fileSize > layout.rowsAt ? std::min(raster, fileSize - layout.rowsAt) : 0;
    // Mismatches are counted, so a wrong raster gives one failure and not one for each byte.
    size_t wrong = 0;
    for (size_t i = 0; i < raster; ++i)
        wrong += desc.bits[i] != (i < available ? rawfile::RasterByte(i) : 0);
    EXPECT_EQ(wrong, 0u) << "of " << raster << " raster bytes";
}

void ExpectDescribes(const ImageDesc& desc, const Layout& layout) {
    ExpectDescriptor24(desc, layout.width, layout.height, rawfile::Stride(layout.width));
}

struct RawCase {
    const char* name;
    Format format;
    Layout layout;
    bool loads;  // false: the rows cannot be read, the raster is dropped
};

// A header claiming 65535 x 65535 (12.9e9 raster bytes) over a few bytes of rows.
std::vector<uint8_t> Huge(bool tem) {
    auto bytes = rawfile::Header({tem ? 9u : 8u, 65535, 65535, 0}, tem);
    // Enough bytes to complete the header and begin the rows, so the claimed size is what must be
    // refused, not a short header.
    bytes.resize(bytes.size() + 64, 0x11);
    return bytes;
}

class RawFormatTest : public testing::Test {
protected:
    std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        WriteFile(path, bytes);
        return path;
    }
    TempDir dir;
    Services services = Services::Default();
};

TEST_F(RawFormatTest, LoadsRowsFromWhereTheHeaderPutsThem) {
    constexpr uint16_t k4098 = 1366;  // one 4096-byte chunk and 2 bytes
    // The layouts give the offset in the header, width, height, where the rows really start, and
    // the bytes trimmed. An offset inside the fixed header is raised to its end: 0 and 4 give 8
    // for qkf, 0 and 5 give 9 for tem. Larger offsets are used as they are, so at 9 the qkf rows
    // begin inside the four bytes that follow the first eight. Widths are chosen around the
    // 4096-byte chunk: 341 pixels make a stride of 1024, and 8 rows make two full chunks.
    const RawCase cases[] = {
        {"qkf offset 0", Format::Qkf, {0, 3, 2, 8}, true},
        {"qkf offset 4", Format::Qkf, {4, 3, 2, 8}, true},
        {"qkf offset 8", Format::Qkf, {8, 3, 2, 8}, true},
        {"qkf offset 9", Format::Qkf, {9, 3, 2, 9}, true},
        {"qkf offset 10", Format::Qkf, {10, 3, 2, 10}, true},
        {"qkf offset 12", Format::Qkf, {12, 3, 2, 12}, true},
        {"qkf offset 40", Format::Qkf, {40, 3, 2, 40}, true},
        {"qkf 8192 bytes, two chunks", Format::Qkf, {8, 341, 8, 8}, true},
        {"qkf 8192 bytes, one short", Format::Qkf, {8, 341, 8, 8, 1}, false},
        {"qkf 4098 bytes", Format::Qkf, {8, k4098, 1, 8}, true},
        {"qkf 4098 bytes, ends after the first chunk", Format::Qkf, {8, k4098, 1, 8, 2}, false},
        {"qkf 4098 bytes, one short", Format::Qkf, {8, k4098, 1, 8, 1}, false},
        {"qkf 165 x 110", Format::Qkf, {8, 165, 110, 8}, true},
        {"qkf 165 x 110, one short", Format::Qkf, {8, 165, 110, 8, 1}, false},
        {"qkf 165 x 110, extra bytes", Format::Qkf, {8, 165, 110, 8, -100}, true},
        {"qkf width 0", Format::Qkf, {8, 0, 7, 8}, true},
        {"qkf height 0", Format::Qkf, {8, 9, 0, 8}, true},
        {"qkf rows past the end", Format::Qkf, {500, 3, 2, 12}, false},
        {"qkf offset 2^31", Format::Qkf, {0x80000000u, 3, 2, 12}, false},
        {"tem offset 0", Format::Tem, {0, 3, 2, 9}, true},
        {"tem offset 5", Format::Tem, {5, 3, 2, 9}, true},
        {"tem offset 9", Format::Tem, {9, 3, 2, 9}, true},
        {"tem offset 12", Format::Tem, {12, 3, 2, 12}, true},
        {"tem 165 x 110", Format::Tem, {9, 165, 110, 9}, true},
        {"tem one row short, last row black", Format::Tem, {9, 165, 110, 9, 496}, true},
        {"tem half the rows", Format::Tem, {9, 7, 10, 9, 11 * 5}, true},
        {"tem no rows at all", Format::Tem, {9, 7, 10, 9, 22 * 10}, true},
        {"tem extra bytes", Format::Tem, {9, 7, 10, 9, -30}, true},
        {"tem width 0", Format::Tem, {9, 0, 10, 9}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = rawfile::Build(c.layout, c.format == Format::Tem);
        const std::string path = Write(c.format == Format::Qkf ? "case.qkf" : "case.tem", bytes);
        ImageDocument document(services);
        EXPECT_EQ(LoadWithPixels(document, c.format, path), c.loads ? 1 : 0);
        // Holds for failed loads too: once the header is accepted the descriptor is filled, and a
        // later failure to read the rows takes away only the bits.
        ExpectDescribes(document.desc(), c.layout);
        if (c.loads)
            ExpectRows(document.desc(), c.layout, bytes.size());
        else
            EXPECT_EQ(document.desc().bits, nullptr);
    }
}

TEST_F(RawFormatTest, RefusedHeadersLeaveTheDocumentAsItWas) {
    const std::string held = Write("held.qkf", rawfile::Qkf({8, 2, 2, 8}));
    // Stays open for the whole test, so the load of this file meets a reader and must fail
    // although its contents are valid.
    const auto reader = platform::File::OpenRead(held.c_str(), platform::Share::Read);
    ASSERT_TRUE(reader);
    // Each path fails at a different step. In the reserved-field case the offset 12 calls for a
    // header of 12 bytes, but the file stops after 10.
    const struct {
        const char* name;
        Format format;
        std::string path;
    } cases[] = {
        {"qkf of 5 bytes", Format::Qkf, Write("short.qkf", {8, 0, 0, 0, 3})},
        {"qkf of no bytes", Format::Qkf, Write("empty.qkf", {})},
        {"qkf ending in its reserved field", Format::Qkf, Write("reserved.qkf", {12, 0, 0, 0, 1, 0, 1, 0, 0, 0})},
        {"qkf 65535 x 65535", Format::Qkf, Write("huge.qkf", Huge(false))},
        {"qkf held by a reader", Format::Qkf, held},
        {"qkf missing", Format::Qkf, (dir / "missing.qkf").string()},
        {"tem of 8 bytes", Format::Tem, Write("short.tem", {9, 0, 0, 0, 0, 1, 0, 1})},
        {"tem 65535 x 65535", Format::Tem, Write("huge.tem", Huge(true))},
        {"tem missing", Format::Tem, (dir / "missing.tem").string()},
    };
    const Layout previous{8, 2, 3, 8};
    const std::string previousPath = Write("previous.qkf", rawfile::Qkf(previous));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDocument document(services);
        // Gives the document a raster first, so that the refusal has something to leave untouched.
        ASSERT_EQ(LoadWithPixels(document, Format::Qkf, previousPath), 1);
        const uint8_t* raster = document.desc().bits;
        // Taken after the first load, whose own allocation must not be counted.
        const auto before = platform::ReadCounters();
        EXPECT_EQ(LoadWithPixels(document, c.format, c.path), 0);
        // A missing file is refused by Attach, which leaves the previous path.
        if (c.format == Format::Tem && document.path() == c.path) {
            EXPECT_EQ(LoadTem(document, 0), 0);
        }
        EXPECT_EQ(platform::ReadCounters().pageAllocs, before.pageAllocs) << "nothing is allocated";
        ExpectDescribes(document.desc(), previous);
        // The same pointer, not just equal contents: the old raster was neither released nor
        // replaced.
        EXPECT_EQ(document.desc().bits, raster);
    }
}

TEST_F(RawFormatTest, TemHeaderOnlyDescribesWithoutPixelsAndDropsTheOldRaster) {
    const std::string path = Write("a.tem", rawfile::Tem({9, 165, 110, 9}));
    ImageDocument document(services);
    ASSERT_EQ(LoadWithPixels(document, Format::Tem, path), 1);
    const auto before = platform::ReadCounters();
    ASSERT_EQ(LoadTem(document, 0), 1);
    // Describing the file again without pixels releases the raster of the full load, so the
    // descriptor never pairs a fresh header with old bits.
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 1u);
    ExpectDescribes(document.desc(), {9, 165, 110, 9});
    EXPECT_EQ(document.desc().bits, nullptr);
}

TEST_F(RawFormatTest, TemNeedsADocumentPath) {
    ImageDocument document(services);
    // Nothing was attached, so the path is empty and both forms must fail.
    EXPECT_EQ(LoadTem(document, 0), 0);
    EXPECT_EQ(LoadTem(document, 1), 0);
}

TEST_F(RawFormatTest, AFileBeingReadIsHeldUnshared) {
    const std::string path = Write("a.qkf", rawfile::Qkf({8, 2, 2, 8}));
    ImageDocument document(services);
    ASSERT_EQ(document.Attach(path.c_str()), 1);
    // Taken after Attach has succeeded, so the zeros below come from the loads and not from a
    // refused path.
    const auto exclusive = platform::File::OpenRead(path.c_str(), platform::Share::Exclusive);
    ASSERT_TRUE(exclusive);
    EXPECT_EQ(LoadQkf(document), 0);
    EXPECT_EQ(LoadTem(document, 1), 0);
}

TEST_F(RawFormatTest, EachLoadReplacesTheRaster) {
    const std::string path = Write("a.qkf", rawfile::Qkf({8, 5, 5, 8}));
    ImageDocument document(services);
    ASSERT_EQ(document.Attach(path.c_str()), 1);
    const auto before = platform::ReadCounters();
    ASSERT_EQ(LoadQkf(document), 1);
    ASSERT_EQ(LoadQkf(document), 1);
    const auto after = platform::ReadCounters();
    // The second load allocates a raster of its own even though the size is the same, and the
    // first one is freed. The second is still held when the counters are read.
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, 2u);
    EXPECT_EQ(after.pageFrees - before.pageFrees, 1u);
}

}  // namespace
