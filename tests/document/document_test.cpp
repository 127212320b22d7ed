// The image document: attaching a path, the header-only dispatch and the full
// load dispatch by kind, and the one raster it holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/image_document.h"
#include "expect_desc.h"
#include "raw_file.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using testsupport::ExpectDescriptor24;
using testsupport::TempDir;
using testsupport::WriteFile;

// Takes an ImageDocument through its life: attach a path, read its header or load it fully,
// replace the raster, destroy it. Attach decides the kind and stores the path, and ReadInfo and
// Load work from that, so both return 0 before a successful attach. The fixture writes small files
// into a temporary folder and counts the rasters alive through the platform's page counters. That
// count shows that a document holds one raster at most and releases it when it goes.
class DocumentTest : public testing::Test {
protected:
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes = {}) {
        const std::string path = (dir / name).string();
        WriteFile(path, bytes);
        return path;
    }
    // Allocations minus frees since the fixture was built. Both counters only matter as
    // differences from start_, so whatever earlier tests left in them cancels out.
    uint64_t LiveRasters() const {
        const auto now = platform::ReadCounters();
        return (now.pageAllocs - start_.pageAllocs) - (now.pageFrees - start_.pageFrees);
    }

    TempDir dir;
    Services services = Services::Default();
    ImageDocument document{services};

private:
    // Declared after the document, so it is initialised last and anything allocated while the
    // document was constructed is not counted.
    platform::Counters start_ = platform::ReadCounters();
};

void ExpectHeaderOnly(const ImageDesc& desc, int32_t width, int32_t height, int32_t stride) {
    ExpectDescriptor24(desc, width, height, stride);
    EXPECT_EQ(desc.bits, nullptr);
}

TEST_F(DocumentTest, StartsEmpty) {
    EXPECT_TRUE(document.path().empty());
    EXPECT_EQ(document.desc().width, 0);
    EXPECT_EQ(document.desc().bits, nullptr);
    // Read before the inner scope, so that the comparison spans both construction and destruction
    // of the other document.
    const auto before = platform::ReadCounters();
    { const ImageDocument other(services); }
    EXPECT_EQ(platform::ReadCounters().moduleUnloads, before.moduleUnloads) << "a new document holds no component";
    EXPECT_EQ(document.exif().recordSize, 0u);
    EXPECT_EQ(document.ReadInfo(0, 0), 0) << "never attached";
    EXPECT_EQ(document.Load(LoadOptions{}), 0);
}

TEST_F(DocumentTest, AttachRefusesWhatCannotBeRead) {
    const std::string held = File("held.jpg");
    // Must stay open through the loop: the path has an accepted extension and exists, so the write
    // lock is what makes Attach refuse it.
    const auto writer = platform::WriteLock::Open(held.c_str());
    ASSERT_TRUE(writer);
    // One path for each reason to refuse: a kind that is not read, a file that is missing, and a
    // file held by a writer. None of them may leave a path behind.
    for (const std::string& path : {File("a.tga"), (dir / "missing.jpg").string(), held}) {
        EXPECT_EQ(document.Attach(path.c_str()), 0) << path;
        EXPECT_TRUE(document.path().empty());
    }
}

TEST_F(DocumentTest, AttachAcceptsAFileOthersAreReadingAndStoresItsPath) {
    const std::string path = File("a.jpg");
    const auto reader = platform::File::OpenRead(path.c_str(), platform::Share::Read);
    ASSERT_TRUE(reader);
    EXPECT_EQ(document.Attach(path.c_str()), 1);
    EXPECT_EQ(document.path(), path);
}

TEST_F(DocumentTest, AFolderIsAttachedWithoutOpeningAndDescribedAsTheFolderPicture) {
    // The second path does not exist and counts as a folder through its trailing separator alone.
    for (const std::string& path : {dir.path().string(), (dir / "not-there/").string()}) {
        SCOPED_TRACE(path);
        ImageDocument folder(services);
        ASSERT_EQ(folder.Attach(path.c_str()), 1);
        ASSERT_EQ(folder.ReadInfo(0, 0), 1);
        ExpectHeaderOnly(folder.desc(), 214, 140, 642);
    }
}

TEST_F(DocumentTest, ShapeAndMdsFilesHaveFixedSizesEvenWhenEmpty) {
    const struct {
        const char* name;
        int32_t width, height, stride;
    } cases[] = {{"a.shp", 32, 32, 96}, {"a.sha", 32, 32, 96}, {"a.shm", 32, 32, 96}, {"a.mds", 120, 160, 360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDocument fixed(services);
        // The file must exist for Attach, even though it is empty; it is removed before ReadInfo.
        const std::string path = File(c.name);
        ASSERT_EQ(fixed.Attach(path.c_str()), 1);
        std::filesystem::remove(path);  // nothing is opened for these sizes
        ASSERT_EQ(fixed.ReadInfo(1, 0), 1);
        ExpectHeaderOnly(fixed.desc(), c.width, c.height, c.stride);
    }
}

TEST_F(DocumentTest, QkfHeaderReadHoldsTheRasterAndTheLoadReplacesIt) {
    const std::string path = File("a.qkf", rawfile::Qkf({8, 5, 4, 8}));
    ASSERT_EQ(document.Attach(path.c_str()), 1);
    ASSERT_EQ(document.ReadInfo(0, 0), 1);
    ASSERT_NE(document.desc().bits, nullptr);
    EXPECT_EQ(document.desc().width, 5);
    // For qkf, reading the header already brings in the rows, so one raster is alive before Load
    // is called.
    EXPECT_EQ(LiveRasters(), 1u);
    ASSERT_EQ(document.Load(LoadOptions{}), 1);
    EXPECT_EQ(LiveRasters(), 1u) << "the first raster is released";
    EXPECT_EQ(document.desc().bits[0], rawfile::RasterByte(0));
}

TEST_F(DocumentTest, LoadDispatchesOnTheAttachedKind) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t width;
    } cases[] = {{"a.tem", rawfile::Tem({9, 3, 1, 9}), 3}, {"b.qkf", rawfile::Qkf({8, 4, 1, 8}), 4}};
    // The two formats keep the width at different offsets, so the width tells which reader ran.
    // The tem file read as qkf would give 0x03A5 instead of 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDocument raw(services);
        const std::string path = File(c.name, c.bytes);
        ASSERT_EQ(raw.Attach(path.c_str()), 1);
        ASSERT_EQ(raw.Load(LoadOptions{}), 1);
        EXPECT_EQ(raw.path(), path);
        EXPECT_EQ(raw.desc().width, c.width);
    }

    ASSERT_EQ(document.Attach(dir.path().string().c_str()), 1);
    ASSERT_EQ(document.Load(LoadOptions{}), 1);
    EXPECT_EQ(document.desc().width, 214);
    EXPECT_NE(document.desc().bits, nullptr);
    // The documents of the loop are gone by now, so the one raster left is the folder picture.
    EXPECT_EQ(LiveRasters(), 1u);
}

TEST_F(DocumentTest, TheKindIsTheOneFoundAtAttach) {
    const std::string path = File("a.tem", rawfile::Tem({9, 2, 2, 9}));
    ASSERT_EQ(document.Attach(path.c_str()), 1);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);  // a folder by the same name now
    // Classifying the path again would find a folder and succeed with the folder picture; 0 shows
    // that the stored kind was used and the file could not be opened.
    EXPECT_EQ(document.ReadInfo(0, 0), 0) << "read as the tem file it was";
    EXPECT_EQ(document.Load(LoadOptions{}), 0);
}

TEST_F(DocumentTest, NothingIsReadAfterARefusedAttach) {
    const std::string path = File("a.tga");
    EXPECT_EQ(document.Attach(path.c_str()), 0);
    EXPECT_EQ(document.ReadInfo(0, 0), 0);
    EXPECT_EQ(document.Load(LoadOptions{}), 0);
}

TEST_F(DocumentTest, DestructionReleasesTheRaster) {
    {
        ImageDocument loaded(services);
        ASSERT_EQ(loaded.Attach(dir.path().string().c_str()), 1);
        ASSERT_EQ(loaded.Load(LoadOptions{}), 1);
        // Confirms that there is a raster to release; otherwise the zero after the scope would
        // prove nothing.
        EXPECT_EQ(LiveRasters(), 1u);
    }
    EXPECT_EQ(LiveRasters(), 0u);
}

}  // namespace
